#pragma once

// Material 3 colour from a seed: the HCT colour model (hue and chroma from CAM16, tone from
// L*), tonal palettes and the light tonal-spot scheme that the whole program paints with.
// The maths is plain C++; only toQColor touches Qt.

#include <array>
#include <cstdint>

class QColor;

namespace corvelle {

/// An opaque or translucent sRGB colour as 0xAARRGGBB, the layout of QRgb.
using Argb = std::uint32_t;

// ---- sRGB, linear RGB, XYZ, L*a*b* ------------------------------------------------------------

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

// ---- CAM16 --------------------------------------------------------------------------------------

/// The surroundings in which CAM16 judges a colour. Everything here uses `standard()`: sRGB's
/// D65 white, a mid-grey background (L* 50), an average surround and an adapting luminance of
/// 200/pi * Y(L* 50) / 100.
struct ViewingConditions {
    double n = 0;      ///< background Y relative to the white's Y
    double aw = 0;     ///< achromatic response of the white
    double nbb = 0;    ///< background induction factor
    double ncb = 0;    ///< chromatic induction factor
    double c = 0;      ///< impact of the surround
    double nc = 0;     ///< chromatic induction of the surround
    std::array<double, 3> rgbD{}; ///< per-channel discount of the illuminant
    double fl = 0;     ///< luminance-level adaptation factor
    double flRoot = 0; ///< fl to the power 0.25
    double z = 0;      ///< base exponent of lightness

    static ViewingConditions make(const std::array<double, 3> &whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround,
                                  bool discountingIlluminant);
    static const ViewingConditions &standard();
};

/// A colour's appearance in CAM16, with the uniform CAM16-UCS coordinates alongside.
struct Cam16 {
    double hue = 0;    ///< h, degrees in [0, 360)
    double chroma = 0; ///< C
    double j = 0;      ///< lightness J
    double q = 0;      ///< brightness Q
    double m = 0;      ///< colourfulness M
    double s = 0;      ///< saturation s
    double jstar = 0;  ///< CAM16-UCS J*
    double astar = 0;  ///< CAM16-UCS a*
    double bstar = 0;  ///< CAM16-UCS b*

    static Cam16 fromArgb(Argb argb,
                          const ViewingConditions &vc = ViewingConditions::standard());
    static Cam16 fromXyz(double x, double y, double z,
                         const ViewingConditions &vc = ViewingConditions::standard());
    static Cam16 fromJch(double j, double c, double h,
                         const ViewingConditions &vc = ViewingConditions::standard());
    static Cam16 fromUcs(double jstar, double astar, double bstar,
                         const ViewingConditions &vc = ViewingConditions::standard());

    /// The XYZ that shows this appearance under `vc`.
    std::array<double, 3> toXyz(const ViewingConditions &vc = ViewingConditions::standard()) const;
    /// The nearest sRGB colour; channels out of gamut are clamped.
    Argb toArgb(const ViewingConditions &vc = ViewingConditions::standard()) const;
    /// Perceived difference in CAM16-UCS (Delta E').
    double distance(const Cam16 &other) const;
};

// ---- HCT ----------------------------------------------------------------------------------------

/// Hue and chroma from CAM16, tone from L*. Every Hct stands for a real sRGB colour: asking for
/// more chroma than sRGB has at that hue and tone gives the most chroma that exists, with hue and
/// tone kept.
class Hct {
public:
    static Hct fromArgb(Argb argb);
    static Hct from(double hue, double chroma, double tone);

    /// The sRGB colour nearest to (hue, chroma, tone); when the chroma does not exist there, the
    /// colour of that hue and tone with the most chroma.
    static Argb solveToArgb(double hue, double chroma, double tone);

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    double tone() const { return _tone; }
    Argb toArgb() const { return _argb; }

private:
    explicit Hct(Argb argb);

    double _hue = 0;
    double _chroma = 0;
    double _tone = 0;
    Argb _argb = 0;
};

/// All tones of one hue and chroma.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);
    /// The hue and chroma of `argb`.
    static TonalPalette fromArgb(Argb argb);

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    /// The colour of this hue and chroma at `tone` (0 black .. 100 white).
    Argb tone(int tone) const;

private:
    double _hue;
    double _chroma;
};

// ---- The scheme ---------------------------------------------------------------------------------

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

QColor toQColor(Argb argb);

} // namespace corvelle
