// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/material_color_scheme.h"

#include "core/ui/material_color_hct.h"
#include "core/ui/material_color_palette.h"

namespace corvelle {

// Tonal spot is Material You's default: a calm primary at the seed's hue, a muted secondary, a
// tertiary 60 degrees round the wheel, near-grey neutrals tinted by the seed, and the fixed red
// of errors. The roles take the fixed light tones of Material's 2021 scheme with standard
// contrast. Material's dynamic colours would move a role's tone only to reach a contrast level
// above the standard one, and at the standard level these tones already meet every pair's
// minimum, so no contrast solving is done here.
ColorScheme ColorScheme::lightTonalSpot(Argb seedArgb)
{
    const double hue = Hct::fromArgb(seedArgb | 0xFF000000u).hue();
    const TonalPalette primaryPalette(hue, 36.0);
    const TonalPalette secondaryPalette(hue, 16.0);
    const TonalPalette tertiaryPalette(sanitizeDegrees(hue + 60.0), 24.0);
    const TonalPalette neutral(hue, 6.0);
    const TonalPalette neutralVariant(hue, 8.0);
    const TonalPalette errorPalette(25.0, 84.0);

    ColorScheme s;
    s.primary = primaryPalette.tone(40);
    s.onPrimary = primaryPalette.tone(100);
    s.primaryContainer = primaryPalette.tone(90);
    s.onPrimaryContainer = primaryPalette.tone(10);
    s.inversePrimary = primaryPalette.tone(80);

    s.secondary = secondaryPalette.tone(40);
    s.onSecondary = secondaryPalette.tone(100);
    s.secondaryContainer = secondaryPalette.tone(90);
    s.onSecondaryContainer = secondaryPalette.tone(10);

    s.tertiary = tertiaryPalette.tone(40);
    s.onTertiary = tertiaryPalette.tone(100);
    s.tertiaryContainer = tertiaryPalette.tone(90);
    s.onTertiaryContainer = tertiaryPalette.tone(10);

    s.error = errorPalette.tone(40);
    s.onError = errorPalette.tone(100);
    s.errorContainer = errorPalette.tone(90);
    s.onErrorContainer = errorPalette.tone(10);

    s.surface = neutral.tone(98);
    s.onSurface = neutral.tone(10);
    s.surfaceContainerLowest = neutral.tone(100);
    s.surfaceContainerLow = neutral.tone(96);
    s.surfaceContainer = neutral.tone(94);
    s.surfaceContainerHigh = neutral.tone(92);
    s.surfaceContainerHighest = neutral.tone(90);
    s.inverseSurface = neutral.tone(20);
    s.onInverseSurface = neutral.tone(95);
    s.shadow = neutral.tone(0);
    s.scrim = neutral.tone(0);

    s.surfaceVariant = neutralVariant.tone(90);
    s.onSurfaceVariant = neutralVariant.tone(30);
    s.outline = neutralVariant.tone(50);
    s.outlineVariant = neutralVariant.tone(80);
    return s;
}

const ColorScheme &ColorScheme::appScheme()
{
    static const ColorScheme scheme = lightTonalSpot(kAppSeedColor);
    return scheme;
}

} // namespace corvelle
