// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/material_color_spaces.h"

namespace corvelle {

/// The roles of Material 3's light colour scheme, each an opaque ARGB colour.
struct ColorScheme {
    Argb primary = 0;
    Argb onPrimary = 0;
    Argb primaryContainer = 0;
    Argb onPrimaryContainer = 0;
    Argb secondary = 0;
    Argb onSecondary = 0;
    Argb secondaryContainer = 0;
    Argb onSecondaryContainer = 0;
    Argb tertiary = 0;
    Argb onTertiary = 0;
    Argb tertiaryContainer = 0;
    Argb onTertiaryContainer = 0;
    Argb error = 0;
    Argb onError = 0;
    Argb errorContainer = 0;
    Argb onErrorContainer = 0;
    Argb surface = 0;
    Argb onSurface = 0;
    Argb surfaceVariant = 0;
    Argb onSurfaceVariant = 0;
    Argb outline = 0;
    Argb outlineVariant = 0;
    Argb shadow = 0;
    Argb scrim = 0;
    Argb inverseSurface = 0;
    Argb onInverseSurface = 0;
    Argb inversePrimary = 0;
    Argb surfaceContainerLowest = 0;
    Argb surfaceContainerLow = 0;
    Argb surfaceContainer = 0;
    Argb surfaceContainerHigh = 0;
    Argb surfaceContainerHighest = 0;

    /// The light tonal-spot scheme of `seedArgb` (its alpha is ignored).
    static ColorScheme lightTonalSpot(Argb seedArgb);
    /// The program's scheme: light tonal spot from #2196F3, computed on first use.
    static const ColorScheme &appScheme();

    bool operator==(const ColorScheme &) const = default;
};

/// The seed of the program's scheme.
inline constexpr Argb kAppSeedColor = 0xFF2196F3;

} // namespace corvelle
