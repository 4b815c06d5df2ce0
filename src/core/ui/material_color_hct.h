// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// HCT: hue and chroma from CAM16, tone from L*.

#include "core/ui/material_color_spaces.h"

namespace corvelle {

/// Hue and chroma from CAM16, tone from L*. Every Hct stands for a real sRGB colour: asking for
/// more chroma than sRGB has at that hue and tone gives the most chroma that exists, with hue and
/// tone kept.
class Hct {
public:
    static Hct fromArgb(Argb argb);
    static Hct from(double hue, double chroma, double tone);

    /// The sRGB colour nearest to (hue, chroma, tone); when the chroma does not exist there, the
    /// colour of that hue and tone with the most chroma.
    static Argb solveToArgb(double hue, double chroma, double tone);

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    double tone() const { return _tone; }
    Argb toArgb() const { return _argb; }

private:
    explicit Hct(Argb argb);

    double _hue = 0;
    double _chroma = 0;
    double _tone = 0;
    Argb _argb = 0;
};

} // namespace corvelle
