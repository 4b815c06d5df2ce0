// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/material_color_spaces.h"

namespace corvelle {

/// All tones of one hue and chroma.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);
    /// The hue and chroma of `argb`.
    static TonalPalette fromArgb(Argb argb);

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    /// The colour of this hue and chroma at `tone` (0 black .. 100 white).
    Argb tone(int tone) const;

private:
    double _hue;
    double _chroma;
};

} // namespace corvelle
