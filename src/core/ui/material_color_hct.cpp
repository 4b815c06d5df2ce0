// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/material_color_hct.h"

#include "core/ui/material_color_cam16.h"
#include "core/ui/material_color_maths.h"

#include <cmath>
#include <optional>

namespace corvelle {

using namespace detail;

// Finding the sRGB colour with a given CAM16 hue and chroma and a given L* has no closed form.
// L* fixes Y, and a fixed Y is a plane through the linear RGB cube. First try the colour
// itself: Newton's method on J, inverting CAM16 with the viewing conditions folded into two
// matrices, until its Y matches. When that colour lies outside the cube, the answer is the
// point of the plane's boundary polygon with the wanted hue, found by bisection: first down to
// the polygon's edge, then along the edge over the planes where an 8-bit channel changes, so the
// bisection stops as soon as further steps could no longer change the rounded colour.

namespace {

Matrix3 product(const Matrix3 &a, const Matrix3 &b)
{
    Matrix3 result{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k)
                result[row][column] += a[row][k] * b[k][column];
    return result;
}

Matrix3 inverse(const Matrix3 &m)
{
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    return {{
        {c00 / determinant, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / determinant,
         (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / determinant},
        {c01 / determinant, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / determinant,
         (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / determinant},
        {c02 / determinant, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / determinant,
         (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / determinant},
    }};
}

struct SolverConstants {
    // Linear RGB to cone responses already discounted and scaled by fl / 100, ready for
    // `adapted`, and back.
    Matrix3 scaledDiscountFromLinrgb;
    Matrix3 linrgbFromScaledDiscount;
    // Linear channel values halfway between consecutive 8-bit levels.
    std::array<double, 255> criticalPlanes;
};

const SolverConstants &solverConstants()
{
    static const SolverConstants constants = [] {
        const ViewingConditions &vc = ViewingConditions::standard();
        Matrix3 discount{};
        for (int i = 0; i < 3; ++i)
            discount[i][i] = vc.rgbD[i] * vc.fl / 100.0;
        SolverConstants result{};
        result.scaledDiscountFromLinrgb = product(discount, product(kXyzToCam16Rgb, kSrgbToXyz));
        result.linrgbFromScaledDiscount = inverse(result.scaledDiscountFromLinrgb);
        for (int i = 0; i < 255; ++i)
            result.criticalPlanes[i] = linearizedExactly(i + 0.5);
        return result;
    }();
    return constants;
}

// A linear colour's luminance Y.
constexpr const Vec3 &kYFromLinrgb = kSrgbToXyz[1];

double sanitizeRadians(double angle)
{
    return std::fmod(angle + kPi * 8.0, kPi * 2.0);
}

// The CAM16 hue, in radians, of a linear RGB colour.
double hueOf(const Vec3 &linrgb)
{
    const Vec3 scaled = multiply(solverConstants().scaledDiscountFromLinrgb, linrgb);
    const auto [a, b] = opponentAxes({adapted(scaled[0]), adapted(scaled[1]), adapted(scaled[2])});
    return std::atan2(b, a);
}

bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// The point of segment [source, target] whose `axis` coordinate is `coordinate`.
Vec3 pointOnSegmentAt(const Vec3 &source, double coordinate, const Vec3 &target, int axis)
{
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return {
        source[0] + (target[0] - source[0]) * t,
        source[1] + (target[1] - source[1]) * t,
        source[2] + (target[2] - source[2]) * t,
    };
}

bool isBounded(double x)
{
    return 0.0 <= x && x <= 100.0;
}

// The n-th (0..11) candidate vertex of the polygon where the plane of luminance y cuts the linear
// RGB cube: each of the cube's 12 edges, solved for the one free channel. Empty when the edge
// misses the plane.
std::optional<Vec3> nthVertex(double y, int n)
{
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    Vec3 vertex{};
    int free = 0;
    if (n < 4) {
        vertex = {0.0, coordA, coordB};
        free = 0;
    } else if (n < 8) {
        vertex = {coordB, 0.0, coordA};
        free = 1;
    } else {
        vertex = {coordA, coordB, 0.0};
        free = 2;
    }
    double rest = y;
    for (int axis = 0; axis < 3; ++axis)
        if (axis != free)
            rest -= vertex[axis] * kYFromLinrgb[axis];
    vertex[free] = rest / kYFromLinrgb[free];
    if (!isBounded(vertex[free]))
        return std::nullopt;
    return vertex;
}

// The edge of the luminance-y polygon that holds the wanted hue, as its two end points.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left{};
    Vec3 right{};
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const std::optional<Vec3> mid = nthVertex(y, n);
        if (!mid)
            continue;
        const double midHue = hueOf(*mid);
        if (!initialized) {
            left = right = *mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = *mid;
                rightHue = midHue;
            } else {
                left = *mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

int criticalPlaneBelow(double x)
{
    return static_cast<int>(std::floor(x - 0.5));
}

int criticalPlaneAbove(double x)
{
    return static_cast<int>(std::ceil(x - 0.5));
}

// The colour of luminance y and the wanted hue on the surface of the cube.
Vec3 bisectToLimit(double y, double targetHue)
{
    const auto &planes = solverConstants().criticalPlanes;
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int leftPlane = 0;
        int rightPlane = 0;
        if (left[axis] < right[axis]) {
            leftPlane = criticalPlaneBelow(delinearizedExactly(left[axis]));
            rightPlane = criticalPlaneAbove(delinearizedExactly(right[axis]));
        } else {
            leftPlane = criticalPlaneAbove(delinearizedExactly(left[axis]));
            rightPlane = criticalPlaneBelow(delinearizedExactly(right[axis]));
        }
        for (int i = 0; i < 8 && std::abs(rightPlane - leftPlane) > 1; ++i) {
            const int midPlane = static_cast<int>(std::floor((leftPlane + rightPlane) / 2.0));
            const Vec3 mid = pointOnSegmentAt(left, planes[midPlane], right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightPlane = midPlane;
            } else {
                left = mid;
                leftHue = midHue;
                leftPlane = midPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2.0, (left[1] + right[1]) / 2.0, (left[2] + right[2]) / 2.0};
}

// The colour with exactly this hue, chroma and luminance, when it lies inside sRGB.
std::optional<Argb> findResultByJ(double hueRadians, double chroma, double y)
{
    const Cam16Inverse inverseAtHue(hueRadians, ViewingConditions::standard());
    const Matrix3 &toLinrgb = solverConstants().linrgbFromScaledDiscount;

    double j = std::sqrt(y) * 11.0; // a first guess good enough for Newton's method
    for (int round = 0; round < 5; ++round) {
        const Vec3 rgbA = inverseAtHue.adaptedResponses(j, chroma);
        const Vec3 linrgb = multiply(toLinrgb, {unadapted(rgbA[0]), unadapted(rgbA[1]), unadapted(rgbA[2])});
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return std::nullopt;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return std::nullopt;
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return std::nullopt;
            return argbFromLinrgb(linrgb);
        }
        // Newton's step, taking 2 * fn(j) / j for fn'(j).
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return std::nullopt;
}

} // namespace

Hct::Hct(Argb argb)
    : _argb(argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    _hue = cam.hue;
    _chroma = cam.chroma;
    _tone = lstarFromArgb(argb);
}

Hct Hct::fromArgb(Argb argb)
{
    return Hct(argb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(solveToArgb(hue, chroma, tone));
}

Argb Hct::solveToArgb(double hue, double chroma, double tone)
{
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return argbFromLstar(tone);
    const double hueRadians = sanitizeDegrees(hue) / 180.0 * kPi;
    const double y = yFromLstar(tone);
    if (const std::optional<Argb> exact = findResultByJ(hueRadians, chroma, y))
        return *exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

} // namespace corvelle
