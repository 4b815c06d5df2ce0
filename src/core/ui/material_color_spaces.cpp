// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/material_color_spaces.h"

#include "core/ui/material_color_maths.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace corvelle {

using detail::kWhitePointD65;
using detail::Vec3;

namespace {

// L*a*b* constants: epsilon = (6/29)^3 and kappa = (29/3)^3.
constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

double labF(double t)
{
    return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > kLabEpsilon ? ft3 : (116.0 * ft - 16.0) / kLabKappa;
}

} // namespace

double detail::delinearizedExactly(double component)
{
    const double normalized = component / 100.0;
    const double encoded =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

double detail::linearizedExactly(double component)
{
    const double normalized = component / 255.0;
    return normalized <= 0.040449936 ? normalized / 12.92 * 100.0 : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

Argb argbFromRgb(int red, int green, int blue)
{
    return 0xFF000000u | (static_cast<Argb>(red & 0xFF) << 16) | (static_cast<Argb>(green & 0xFF) << 8)
        | static_cast<Argb>(blue & 0xFF);
}

int alphaFromArgb(Argb argb)
{
    return static_cast<int>((argb >> 24) & 0xFF);
}

int redFromArgb(Argb argb)
{
    return static_cast<int>((argb >> 16) & 0xFF);
}

int greenFromArgb(Argb argb)
{
    return static_cast<int>((argb >> 8) & 0xFF);
}

int blueFromArgb(Argb argb)
{
    return static_cast<int>(argb & 0xFF);
}

double linearized(int component)
{
    return detail::linearizedExactly(component);
}

int delinearized(double component)
{
    return std::clamp(static_cast<int>(std::round(detail::delinearizedExactly(component))), 0, 255);
}

Argb argbFromLinrgb(const std::array<double, 3> &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

std::array<double, 3> xyzFromArgb(Argb argb)
{
    return detail::multiply(
        detail::kSrgbToXyz,
        {linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)), linearized(blueFromArgb(argb))});
}

Argb argbFromXyz(double x, double y, double z)
{
    return argbFromLinrgb(detail::multiply(detail::kXyzToSrgb, {x, y, z}));
}

std::array<double, 3> labFromArgb(Argb argb)
{
    const Vec3 xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / kWhitePointD65[0]);
    const double fy = labF(xyz[1] / kWhitePointD65[1]);
    const double fz = labF(xyz[2] / kWhitePointD65[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Argb argbFromLab(double l, double a, double b)
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    return argbFromXyz(labInvF(fx) * kWhitePointD65[0], labInvF(fy) * kWhitePointD65[1],
                       labInvF(fz) * kWhitePointD65[2]);
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(Argb argb)
{
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Argb argbFromLstar(double lstar)
{
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees >= 360.0 ? 0.0 : degrees;
}

QColor toQColor(Argb argb)
{
    return QColor::fromRgba(argb);
}

} // namespace corvelle
