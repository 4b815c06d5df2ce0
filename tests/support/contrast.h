// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corvelle::testing {

/// WCAG 2.x relative luminance of an opaque sRGB colour (0xAARRGGBB; the alpha is not read), from
/// 0 (black) to 1 (white).
inline double relativeLuminance(std::uint32_t argb)
{
    auto linear = [](std::uint32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((argb >> 16) & 0xFF) + 0.7152 * linear((argb >> 8) & 0xFF) + 0.0722 * linear(argb & 0xFF);
}

/// WCAG's contrast ratio of two opaque colours, from 1 (the same) to 21 (black and white).
inline double contrastRatio(std::uint32_t a, std::uint32_t b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace corvelle::testing
