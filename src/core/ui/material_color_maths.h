// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The maths that the colour files share: vectors and matrices, the colour spaces' constants,
// sRGB's transfer function on the continuous scale and CAM16's adaptation and its inverse.
// Internal to material_color_*.cpp.

#include "core/ui/material_color_cam16.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace corvelle::detail {

using Vec3 = std::array<double, 3>;
using Matrix3 = std::array<Vec3, 3>;

inline constexpr double kPi = std::numbers::pi;

// sRGB primaries with the D65 white, linear channels and XYZ both on the 0..100 scale. The
// middle row gives a linear colour's luminance Y.
inline constexpr Matrix3 kSrgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
inline constexpr Matrix3 kXyzToSrgb = {{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};
inline constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

// CAM16's cone space (CAT16) and its inverse.
inline constexpr Matrix3 kXyzToCam16Rgb = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
inline constexpr Matrix3 kCam16RgbToXyz = {{
    {1.86206786, -1.01125463, 0.14918677},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.01584150, -0.03412294, 1.04996444},
}};

inline Vec3 multiply(const Matrix3 &m, const Vec3 &v)
{
    return {
        m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
        m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
        m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2],
    };
}

inline double signum(double x)
{
    return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
}

/// A linear channel (0..100) as an unrounded sRGB channel (0..255).
double delinearizedExactly(double component);
/// An sRGB channel on the continuous 0..255 scale as a linear channel (0..100).
double linearizedExactly(double component);

/// CAM16's compression of a cone response after adaptation (already discounted and scaled by
/// fl / 100), and its inverse.
inline double adapted(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

inline double unadapted(double response)
{
    const double magnitude = std::abs(response);
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    return signum(response) * std::pow(base, 1.0 / 0.42);
}

/// CAM16's opponent axes of adapted cone responses: a (redness-greenness) and b
/// (yellowness-blueness), whose angle is the hue.
struct OpponentAxes {
    double a;
    double b;
};

inline OpponentAxes opponentAxes(const Vec3 &rgbA)
{
    return {(11.0 * rgbA[0] + -12.0 * rgbA[1] + rgbA[2]) / 11.0, (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0};
}

/// CAM16's inverse at one hue: from lightness J and chroma C to the adapted cone responses.
/// What depends on the hue alone is worked out once, for the solver tries many lightnesses at
/// the same hue.
class Cam16Inverse {
public:
    Cam16Inverse(double hueRadians, const ViewingConditions &vc);

    /// The adapted cone responses (the inverse of `adapted`, per channel, gives the cone
    /// responses) of lightness `j` and chroma `chroma` at this hue.
    Vec3 adaptedResponses(double j, double chroma) const;

private:
    const ViewingConditions &_vc;
    double _tDivisor; ///< (1.64 - 0.29^n)^0.73, which turns the chroma factor alpha into t^0.9
    double _p1;
    double _hueSin;
    double _hueCos;
};

} // namespace corvelle::detail
