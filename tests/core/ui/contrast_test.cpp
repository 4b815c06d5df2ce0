// SPDX-License-Identifier: GPL-3.0-or-later
// The contrast of every pair of scheme colours that the screens put text on: at least 4.5:1
// (WCAG 2.x, level AA for text of any size), computed here from WCAG's own formula rather than
// from the colour code's maths, so that the two check each other.
#include "core/ui/material_color.h"
#include "support/contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace corvelle {
namespace {

using testing::contrastRatio;

/// `over` at `opacity` on `under`, as a painter blends a state layer onto its container.
Argb blended(Argb over, double opacity, Argb under)
{
    auto mix = [&](int top, int bottom) { return int(std::lround(top * opacity + bottom * (1 - opacity))); };
    return argbFromRgb(mix(redFromArgb(over), redFromArgb(under)), mix(greenFromArgb(over), greenFromArgb(under)),
                       mix(blueFromArgb(over), blueFromArgb(under)));
}

TEST(Contrast, TheFormulaMatchesWcagsKnownValues)
{
    EXPECT_NEAR(contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(0xFFFFFFFF, 0xFFFFFFFF), 1.0, 1e-9);
    // #767676 is the lightest grey that passes on white, #777777 the first that fails.
    EXPECT_GE(contrastRatio(0xFF767676, 0xFFFFFFFF), 4.5);
    EXPECT_LT(contrastRatio(0xFF777777, 0xFFFFFFFF), 4.5);
}

TEST(Contrast, EveryTextColourOfTheScreensStandsOutFromItsBackground)
{
    const ColorScheme &s = ColorScheme::appScheme();
    // Material's state layers: hover 8 %, focus and press 10 % of the content colour.
    constexpr double pressed = 0.10;
    struct Pair {
        std::string where;
        Argb text;
        Argb background;
    };
    const Pair pairs[] = {
        {"onSurface on surface: titles, rows, messages, field text", s.onSurface, s.surface},
        {"onSurfaceVariant on surface: previews, placeholders, field labels", s.onSurfaceVariant, s.surface},
        {"onSurfaceVariant on surfaceContainerHigh: the status line", s.onSurfaceVariant, s.surfaceContainerHigh},
        {"primary on surface: text buttons, a focused field's label, links", s.primary, s.surface},
        {"primary on a pressed text button", s.primary, blended(s.primary, pressed, s.surface)},
        {"onPrimary on primary: filled buttons, badges, selected text", s.onPrimary, s.primary},
        {"onPrimary on a pressed filled button", s.onPrimary, blended(s.onPrimary, pressed, s.primary)},
        {"error on surface: the rejection line, a chat's \"Draft:\"", s.error, s.surface},
        {"onSurfaceVariant on outlineVariant: a muted chat's unread count", s.onSurfaceVariant, s.outlineVariant},
        {"tertiary on surface: visited links", s.tertiary, s.surface},
        {"onInverseSurface on inverseSurface: tool tips", s.onInverseSurface, s.inverseSurface},
        {"onSurface on surfaceContainerLow: alternate rows, Fusion's buttons", s.onSurface, s.surfaceContainerLow},
        {"onError on error: bright text", s.onError, s.error},
        {"white on primary: the not-found page's button", 0xFFFFFFFF, s.primary},
    };
    for (const Pair &pair : pairs) {
        const double ratio = contrastRatio(pair.text, pair.background);
        EXPECT_GE(ratio, 4.5) << pair.where;
        std::printf("contrast %5.2f:1  %s\n", ratio, pair.where.c_str());
    }
}

} // namespace
} // namespace corvelle
