// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// sRGB, linear RGB, CIE XYZ and L*a*b*: the colour spaces under the HCT colour model.

#include <array>
#include <cstdint>

class QColor;

namespace corvelle {

/// An opaque or translucent sRGB colour as 0xAARRGGBB, the layout of QRgb.
using Argb = std::uint32_t;

Argb argbFromRgb(int red, int green, int blue);
int alphaFromArgb(Argb argb);
int redFromArgb(Argb argb);
int greenFromArgb(Argb argb);
int blueFromArgb(Argb argb);

/// An 8-bit sRGB channel (0..255) as a linear channel (0..100).
double linearized(int component);
/// A linear channel (0..100) as the nearest 8-bit sRGB channel, clamped to 0..255.
int delinearized(double component);
/// Linear RGB channels (0..100 each) as an opaque colour.
Argb argbFromLinrgb(const std::array<double, 3> &linrgb);

/// CIE XYZ under D65, Y on the 0..100 scale.
std::array<double, 3> xyzFromArgb(Argb argb);
Argb argbFromXyz(double x, double y, double z);

/// CIE L*a*b* under D65.
std::array<double, 3> labFromArgb(Argb argb);
Argb argbFromLab(double l, double a, double b);

/// Relative luminance Y (0..100) and lightness L* (0..100).
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(Argb argb);
/// The grey with this L*; black below 0 and white above 100.
Argb argbFromLstar(double lstar);

/// An angle in degrees brought into [0, 360).
double sanitizeDegrees(double degrees);

QColor toQColor(Argb argb);

} // namespace corvelle
