#include "core/ui/material_color.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace corvelle {

namespace {

using Vec3 = std::array<double, 3>;
using Matrix3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

// sRGB primaries with the D65 white, linear channels and XYZ both on the 0..100 scale.
constexpr Matrix3 kSrgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
constexpr Matrix3 kXyzToSrgb = {{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};
constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

// CAM16's cone space (CAT16) and its inverse.
constexpr Matrix3 kXyzToCam16Rgb = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
constexpr Matrix3 kCam16RgbToXyz = {{
    {1.86206786, -1.01125463, 0.14918677},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.01584150, -0.03412294, 1.04996444},
}};

// L*a*b* constants: epsilon = (6/29)^3 and kappa = (29/3)^3.
constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

Vec3 multiply(const Matrix3 &m, const Vec3 &v)
{
    return {
        m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
        m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
        m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2],
    };
}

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

double signum(double x)
{
    return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
}

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

double labF(double t)
{
    return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > kLabEpsilon ? ft3 : (116.0 * ft - 16.0) / kLabKappa;
}

// A linear channel (0..100) as an unrounded sRGB channel (0..255).
double delinearizedExactly(double component)
{
    const double normalized = component / 100.0;
    const double encoded = normalized <= 0.0031308
        ? normalized * 12.92
        : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

// An sRGB channel on the continuous 0..255 scale as a linear channel (0..100).
double linearizedExactly(double component)
{
    const double normalized = component / 255.0;
    return normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                     : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// CAM16's compression of a cone response after adaptation, and its inverse.
double adapted(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double unadapted(double response)
{
    const double magnitude = std::abs(response);
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    return signum(response) * std::pow(base, 1.0 / 0.42);
}

// ---- The HCT solver -------------------------------------------------------------------------
//
// Finding the sRGB colour with a given CAM16 hue and chroma and a given L* has no closed form.
// L* fixes Y, and a fixed Y is a plane through the linear RGB cube. First try the colour
// itself: Newton's method on J, inverting CAM16 with the viewing conditions folded into two
// matrices, until its Y matches. When that colour lies outside the cube, the answer is the
// point of the plane's boundary polygon with the wanted hue, found by bisection: first down to
// the polygon's edge, then along the edge over the planes where an 8-bit channel changes, so the
// bisection stops as soon as further steps could no longer change the rounded colour.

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

constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

double sanitizeRadians(double angle)
{
    return std::fmod(angle + kPi * 8.0, kPi * 2.0);
}

// The CAM16 hue, in radians, of a linear RGB colour.
double hueOf(const Vec3 &linrgb)
{
    const Vec3 scaled = multiply(solverConstants().scaledDiscountFromLinrgb, linrgb);
    const double rA = adapted(scaled[0]);
    const double gA = adapted(scaled[1]);
    const double bA = adapted(scaled[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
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
    const ViewingConditions &vc = ViewingConditions::standard();
    const Matrix3 &toLinrgb = solverConstants().linrgbFromScaledDiscount;
    const double tInnerCoefficient = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);

    double j = std::sqrt(y) * 11.0; // a first guess good enough for Newton's method
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoefficient, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma =
            23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 linrgb = multiply(toLinrgb, {unadapted(rA), unadapted(gA), unadapted(bA)});
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return std::nullopt;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1]
            + kYFromLinrgb[2] * linrgb[2];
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

// ---- sRGB, linear RGB, XYZ, L*a*b* ----------------------------------------------------------

Argb argbFromRgb(int red, int green, int blue)
{
    return 0xFF000000u | (static_cast<Argb>(red & 0xFF) << 16)
        | (static_cast<Argb>(green & 0xFF) << 8) | static_cast<Argb>(blue & 0xFF);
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
    return linearizedExactly(component);
}

int delinearized(double component)
{
    return std::clamp(static_cast<int>(std::round(delinearizedExactly(component))), 0, 255);
}

Argb argbFromLinrgb(const std::array<double, 3> &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

std::array<double, 3> xyzFromArgb(Argb argb)
{
    return multiply(kSrgbToXyz, {linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)),
                                 linearized(blueFromArgb(argb))});
}

Argb argbFromXyz(double x, double y, double z)
{
    return argbFromLinrgb(multiply(kXyzToSrgb, {x, y, z}));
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

// ---- CAM16 ----------------------------------------------------------------------------------

ViewingConditions ViewingConditions::make(const std::array<double, 3> &whitePoint,
                                          double adaptingLuminance, double backgroundLstar,
                                          double surround, bool discountingIlluminant)
{
    // A black background would make n zero and the model singular.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const Vec3 rgbW = multiply(kXyzToCam16Rgb, whitePoint);
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0)
                              : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant
        ? 1.0
        : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    const Vec3 rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                       d * (100.0 / rgbW[2]) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4f = 1.0 - k4;
    const double fl =
        k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    ViewingConditions vc;
    vc.n = n;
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
    static const ViewingConditions vc =
        make(kWhitePointD65, 200.0 / kPi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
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
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * rgbC[i];
        const double af = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        rgbA[i] = signum(discounted) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * rgbA[0] + -12.0 * rgbA[1] + rgbA[2]) / 11.0; // redness-greenness
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;          // yellowness-blueness
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;

    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double hueRadians = hue * kPi / 180.0;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double c = alpha * std::sqrt(j / 100.0);
    const double m = c * vc.flRoot;
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = std::log1p(0.0228 * m) / 0.0228;
    return {hue, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

Cam16 Cam16::fromJch(double j, double c, double h, const ViewingConditions &vc)
{
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    const double m = c * vc.flRoot;
    const double alpha = c / std::sqrt(j / 100.0);
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    const double hueRadians = h * kPi / 180.0;
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = std::log1p(0.0228 * m) / 0.0228;
    return {h, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

Cam16 Cam16::fromUcs(double jstar, double astar, double bstar, const ViewingConditions &vc)
{
    const double m = std::hypot(astar, bstar);
    const double m2 = std::expm1(m * 0.0228) / 0.0228;
    const double c = m2 / vc.flRoot;
    const double h = sanitizeDegrees(std::atan2(bstar, astar) * 180.0 / kPi);
    const double j = jstar / (1.0 - (jstar - 100.0) * 0.007);
    return fromJch(j, c, h, vc);
}

std::array<double, 3> Cam16::toXyz(const ViewingConditions &vc) const
{
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    const double gamma =
        23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 rgbA = {
        (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
        (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
        (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0,
    };
    Vec3 rgbF{};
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
    return 1.41 * std::pow(std::sqrt(dJ * dJ + dA * dA + dB * dB), 0.63);
}

// ---- HCT ------------------------------------------------------------------------------------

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

// ---- The scheme -----------------------------------------------------------------------------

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

QColor toQColor(Argb argb)
{
    return QColor::fromRgba(argb);
}

} // namespace corvelle
