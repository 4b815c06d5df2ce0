// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/material_color_palette.h"

#include "core/ui/material_color_hct.h"

namespace corvelle {

TonalPalette::TonalPalette(double hue, double chroma)
    : _hue(hue)
    , _chroma(chroma)
{
}

TonalPalette TonalPalette::fromArgb(Argb argb)
{
    const Hct hct = Hct::fromArgb(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

Argb TonalPalette::tone(int tone) const
{
    return Hct::solveToArgb(_hue, _chroma, tone);
}

} // namespace corvelle
