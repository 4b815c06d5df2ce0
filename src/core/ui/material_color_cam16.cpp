// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/material_color_cam16.h"

#include "core/ui/material_color_maths.h"

#include <algorithm>
#include <cmath>

namespace corvelle {

using namespace detail;

namespace {

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

// The appearance of lightness j, chroma c and hue h (degrees) whose chroma factor is `alpha`.
// Each way into CAM16 knows alpha in its own form: the forward model computes it on the way to
// the chroma, and from J and C it is C / sqrt(J / 100).
Cam16 appearance(double j, double c, double h, double alpha, const ViewingConditions &vc)
{
    // q needs only j, while m and s also carry the chroma: m through c and s through alpha.
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    const double m = c * vc.flRoot;
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    const double hueRadians = h * kPi / 180.0;
    // This maps 0 to 0 and 100 to 100 but lifts the middle: j = 50 gives 85 / 1.35, about 62.96.
    // fromUcs inverts this line and the next, so the constants 0.007 and 0.0228 must stay the same
    // in both places.
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = std::log1p(0.0228 * m) / 0.0228;
    return {h, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

// The eccentricity factor of a hue, scaled as the chroma terms use it.
double hueFactor(double hueRadians, const ViewingConditions &vc)
{
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    return eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
}

// (1.64 - 0.29^n)^0.73, the background's part of the chroma factor alpha.
double backgroundChromaFactor(const ViewingConditions &vc)
{
    return std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
}

} // namespace

// Everything that depends only on the hue is computed here, so adaptedResponses can be called
// repeatedly with new j and chroma. The object keeps a reference to vc, which must outlive it.
Cam16Inverse::Cam16Inverse(double hueRadians, const ViewingConditions &vc)
    : _vc(vc)
    , _tDivisor(backgroundChromaFactor(vc))
    , _p1(hueFactor(hueRadians, vc))
    , _hueSin(std::sin(hueRadians))
    , _hueCos(std::cos(hueRadians))
{
}

Vec3 Cam16Inverse::adaptedResponses(double j, double chroma) const
{
    const double jNormalized = j / 100.0;
    // The zero test avoids dividing by sqrt(0). With alpha 0, t and gamma are 0 as well, so all
    // three responses equal 460 * p2 / 1403, an achromatic colour.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha / _tDivisor, 1.0 / 0.9);
    const double ac = _vc.aw * std::pow(jNormalized, 1.0 / _vc.c / _vc.z);
    const double p2 = ac / _vc.nbb;
    // This solves the forward formula t = p1 * hypot(a, b) / (u + 0.305) for the radius gamma.
    // There u equals p2 - (11a + 108b) / 23, with a = gamma * cos and b = gamma * sin.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * _p1 + 11.0 * t * _hueCos + 108.0 * t * _hueSin);
    const double a = gamma * _hueCos;
    const double b = gamma * _hueSin;
    // These rows invert the three sums of fromXyz (p2, a and b), so their coefficients must change
    // together with those sums and opponentAxes.
    return {
        (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
        (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
        (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0,
    };
}

ViewingConditions ViewingConditions::make(const std::array<double, 3> &whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discountingIlluminant)
{
    // A black background would make n zero and the model singular.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const Vec3 rgbW = multiply(kXyzToCam16Rgb, whitePoint);
    const double f = 0.8 + surround / 10.0;
    // The two ranges meet at f = 0.9, where both give 0.59. A surround of 2 gives f = 1.0 and c =
    // 0.69; a surround of 0 gives f = 0.8 and c = 0.525.
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // With d = 1 each factor is 100 / rgbW, which takes the white to 100 in every channel; with d
    // = 0 it is 1 and nothing is discounted.
    const Vec3 rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                       d * (100.0 / rgbW[2]) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4f = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    Vec3 rgbA{};
    // The white goes through the same adaptation as a colour in fromXyz, so rgbD and fl must be
    // ready first.
    for (int i = 0; i < 3; ++i)
        rgbA[i] = adapted(fl * rgbD[i] * rgbW[i] / 100.0);
    ViewingConditions vc;
    vc.n = n;
    // The weights match p2 in fromXyz, so the white itself gets ac = aw and therefore j = 100.
    vc.aw = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0 * nbb;
    vc.nbb = nbb;
    vc.ncb = nbb;
    vc.c = c;
    vc.nc = f;
    vc.rgbD = rgbD;
    vc.fl = fl;
    vc.flRoot = std::pow(fl, 0.25);
    vc.z = z;
    return vc;
}

const ViewingConditions &ViewingConditions::standard()
{
    // Built once, on the first call, and then shared by reference, which also lets a Cam16Inverse
    // hold on to it.
    static const ViewingConditions vc = make(kWhitePointD65, 200.0 / kPi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return vc;
}

Cam16 Cam16::fromArgb(Argb argb, const ViewingConditions &vc)
{
    const Vec3 xyz = xyzFromArgb(argb);
    return fromXyz(xyz[0], xyz[1], xyz[2], vc);
}

Cam16 Cam16::fromXyz(double x, double y, double z, const ViewingConditions &vc)
{
    const Vec3 rgbC = multiply(kXyzToCam16Rgb, {x, y, z});
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i)
        rgbA[i] = adapted(vc.fl * (vc.rgbD[i] * rgbC[i]) / 100.0);
    const auto [a, b] = opponentAxes(rgbA);
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;

    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    // The cosine in hueFactor repeats every 360 degrees, so this shift does not alter p1 beyond
    // rounding, and Cam16Inverse can use its hue unshifted.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double p1 = hueFactor(huePrime * kPi / 180.0, vc);
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    // Alpha comes from t, not from c / sqrt(j / 100), so black, with j = 0, gives a chroma of 0
    // without a division by zero.
    const double alpha = std::pow(t, 0.9) * backgroundChromaFactor(vc);
    const double c = alpha * std::sqrt(j / 100.0);
    return appearance(j, c, hue, alpha, vc);
}

Cam16 Cam16::fromJch(double j, double c, double h, const ViewingConditions &vc)
{
    return appearance(j, c, h, c / std::sqrt(j / 100.0), vc);
}

Cam16 Cam16::fromUcs(double jstar, double astar, double bstar, const ViewingConditions &vc)
{
    const double m = std::hypot(astar, bstar);
    // expm1 undoes the log1p in appearance, giving back M; dividing by flRoot then gives C.
    const double m2 = std::expm1(m * 0.0228) / 0.0228;
    const double c = m2 / vc.flRoot;
    const double h = sanitizeDegrees(std::atan2(bstar, astar) * 180.0 / kPi);
    const double j = jstar / (1.0 - (jstar - 100.0) * 0.007);
    return fromJch(j, c, h, vc);
}

std::array<double, 3> Cam16::toXyz(const ViewingConditions &vc) const
{
    // Only hue, chroma and j are read, so changing another field, such as q or jstar, has no
    // effect on the result.
    const Vec3 rgbA = Cam16Inverse(hue * kPi / 180.0, vc).adaptedResponses(j, chroma);
    Vec3 rgbF{};
    // Undoes fromXyz in reverse order: first the compression, then the fl / 100 scale and the
    // discount.
    for (int i = 0; i < 3; ++i)
        rgbF[i] = unadapted(rgbA[i]) * (100.0 / vc.fl) / vc.rgbD[i];
    return multiply(kCam16RgbToXyz, rgbF);
}

Argb Cam16::toArgb(const ViewingConditions &vc) const
{
    const Vec3 xyz = toXyz(vc);
    return argbFromXyz(xyz[0], xyz[1], xyz[2]);
}

double Cam16::distance(const Cam16 &other) const
{
    const double dJ = jstar - other.jstar;
    const double dA = astar - other.astar;
    const double dB = bstar - other.bstar;
    // The exponent below 1 compresses large differences: a distance of 1 gives 1.41, and 10 gives
    // about 6.0, not 14.1.
    return 1.41 * std::pow(std::sqrt(dJ * dJ + dA * dA + dB * dB), 0.63);
}

} // namespace corvelle
