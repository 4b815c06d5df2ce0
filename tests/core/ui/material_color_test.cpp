// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/material_color.h"
#include "support/contrast.h"

#include <QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Expected values are the reference values published in the tests of Material colour utilities
// (github.com/material-foundation/material-color-utilities); each test names the library's tests
// that its values come from. Hex colours compare exactly, as they do there.

namespace corvelle {
namespace {

using testing::contrastRatio;

std::string hex(Argb argb)
{
    return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toStdString();
}

// ---- sRGB, L*, Y ------------------------------------------------------------------------------

// Material colour utilities, utils tests "YFromLstar", "LstarFromArgb", "ArgbFromLinrgb" and
// "IntFromLstar".
TEST(MaterialColorUtils, LuminanceAndLightnessMatchPublishedValues)
{
    const std::vector<std::pair<double, double>> yOfLstar = {
        {0.0, 0.0}, {1.0, 0.110706}, {2.0, 0.221411}, {8.0, 0.885645}, {50.0, 18.4187}, {100.0, 100.0},
    };
    for (const auto &[lstar, y] : yOfLstar) {
        EXPECT_NEAR(yFromLstar(lstar), y, 1e-4) << lstar;
        EXPECT_NEAR(lstarFromY(y), lstar, 1e-3) << lstar;
    }

    EXPECT_NEAR(lstarFromArgb(0xff89bce1), 74.011, 1e-3);
    EXPECT_NEAR(lstarFromArgb(0xff010204), 0.529651, 1e-4);
    EXPECT_EQ(argbFromLinrgb({25.0, 50.0, 75.0}), 0xff89bce1u);
    EXPECT_EQ(argbFromLinrgb({0.03, 0.06, 0.12}), 0xff010204u);

    // Out-of-range L* gives black or white.
    const std::vector<std::pair<double, Argb>> greyOfLstar = {
        {0.0, 0xff000000},  {0.25, 0xff010101},       {0.5, 0xff020202},   {1.0, 0xff040404},
        {2.0, 0xff070707},  {4.0, 0xff0e0e0e},        {8.0, 0xff181818},   {25.0, 0xff3b3b3b},
        {50.0, 0xff777777}, {75.0, 0xffb9b9b9},       {99.0, 0xfffcfcfc},  {100.0, 0xffffffff},
        {-1.0, 0xff000000}, {-9999999.0, 0xff000000}, {101.0, 0xffffffff}, {9999999.0, 0xffffffff},
    };
    for (const auto &[lstar, grey] : greyOfLstar)
        EXPECT_EQ(hex(argbFromLstar(lstar)), hex(grey)) << lstar;
}

// Material colour utilities, utils tests "LinearizedComponents" and "DelinearizedComponents"
// for the table; where its test "DelinearizedIsLeftInverseOfLinearized" takes the table's
// channels, the round trip here covers every channel value.
TEST(MaterialColorUtils, LinearizationMatchesPublishedValuesAndInvertsEveryChannel)
{
    const std::vector<std::pair<int, double>> linearOfChannel = {
        {0, 0.0},       {1, 0.0303527}, {2, 0.0607054}, {8, 0.242822},  {9, 0.273174},
        {16, 0.518152}, {32, 1.44438},  {64, 5.12695},  {128, 21.5861}, {255, 100.0},
    };
    for (const auto &[channel, linear] : linearOfChannel)
        EXPECT_NEAR(linearized(channel), linear, 1e-4) << channel;

    for (int channel = 0; channel <= 255; ++channel)
        EXPECT_EQ(delinearized(linearized(channel)), channel);

    EXPECT_EQ(delinearized(25.0), 137);
    EXPECT_EQ(delinearized(50.0), 188);
    EXPECT_EQ(delinearized(75.0), 225);
    EXPECT_EQ(delinearized(-1.0), 0);
    EXPECT_EQ(delinearized(-10000.0), 0);
    EXPECT_EQ(delinearized(101.0), 255);
    EXPECT_EQ(delinearized(10000.0), 255);
}

TEST(MaterialColorUtils, XyzAndLabRoundTripSampledColours)
{
    for (Argb rgb = 0; rgb <= 0xFFFFFF; rgb += 28697) {
        const Argb argb = 0xFF000000u | rgb;
        const auto xyz = xyzFromArgb(argb);
        EXPECT_EQ(hex(argbFromXyz(xyz[0], xyz[1], xyz[2])), hex(argb));
        const auto lab = labFromArgb(argb);
        EXPECT_EQ(hex(argbFromLab(lab[0], lab[1], lab[2])), hex(argb));
        EXPECT_NEAR(lab[0], lstarFromArgb(argb), 1e-9);
    }
    // D65 white has a* = b* = 0.
    const auto white = labFromArgb(0xffffffff);
    EXPECT_NEAR(white[0], 100.0, 1e-3);
    EXPECT_NEAR(white[1], 0.0, 0.01);
    EXPECT_NEAR(white[2], 0.0, 0.01);
}

// ---- CAM16 ------------------------------------------------------------------------------------

// Material colour utilities, CAM tests "Red", "Green", "Blue", "White" and "Black".
TEST(Cam16, MatchesPublishedValues)
{
    struct Case {
        Argb argb;
        double hue, chroma, j, m, s, q;
    };
    const std::vector<Case> cases = {
        {0xffff0000, 27.408, 113.357, 46.445, 89.494, 91.889, 105.988},
        {0xff00ff00, 142.139, 108.410, 79.331, 85.587, 78.604, 138.520},
        {0xff0000ff, 282.788, 87.230, 25.465, 68.867, 93.674, 78.481},
        {0xffffffff, 209.492, 2.869, 100.0, 2.265, 12.068, 155.521},
        {0xff000000, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        const Cam16 cam = Cam16::fromArgb(c.argb);
        SCOPED_TRACE(hex(c.argb));
        EXPECT_NEAR(cam.hue, c.hue, 0.001);
        EXPECT_NEAR(cam.chroma, c.chroma, 0.001);
        EXPECT_NEAR(cam.j, c.j, 0.001);
        EXPECT_NEAR(cam.m, c.m, 0.001);
        EXPECT_NEAR(cam.s, c.s, 0.001);
        EXPECT_NEAR(cam.q, c.q, 0.001);
    }
}

// Material colour utilities, HCT test "viewing conditions" ("default"), values to three
// decimals.
TEST(Cam16, StandardViewingConditionsMatchPublishedValues)
{
    const ViewingConditions &vc = ViewingConditions::standard();
    const std::vector<std::pair<double, double>> actualAndExpected = {
        {vc.n, 0.184},       {vc.aw, 29.981}, {vc.nbb, 1.017},     {vc.ncb, 1.017},
        {vc.c, 0.69},        {vc.nc, 1.0},    {vc.rgbD[0], 1.021}, {vc.rgbD[1], 0.986},
        {vc.rgbD[2], 0.934}, {vc.fl, 0.388},  {vc.flRoot, 0.789},  {vc.z, 1.909},
    };
    for (std::size_t i = 0; i < actualAndExpected.size(); ++i)
        EXPECT_NEAR(actualAndExpected[i].first, actualAndExpected[i].second, 0.0005) << i;
}

// Material colour utilities, CAM tests "RedRoundTrip", "GreenRoundTrip" and "BlueRoundTrip" for
// the primaries; the UCS coordinates must describe the same colour.
TEST(Cam16, RoundTripsThroughArgbAndUcs)
{
    for (const Argb argb : {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xff2196f3u, 0xff6750a4u}) {
        const Cam16 cam = Cam16::fromArgb(argb);
        EXPECT_EQ(hex(cam.toArgb()), hex(argb));
        const Cam16 fromUcs = Cam16::fromUcs(cam.jstar, cam.astar, cam.bstar);
        EXPECT_NEAR(fromUcs.j, cam.j, 1e-9) << hex(argb);
        EXPECT_NEAR(fromUcs.chroma, cam.chroma, 1e-9) << hex(argb);
        EXPECT_NEAR(fromUcs.hue, cam.hue, 1e-9) << hex(argb);
        EXPECT_NEAR(cam.distance(fromUcs), 0.0, 1e-6);
    }
    EXPECT_GT(Cam16::fromArgb(0xffff0000).distance(Cam16::fromArgb(0xff0000ff)), 10.0);
}

// ---- HCT --------------------------------------------------------------------------------------

// Material colour utilities, HCT tests "ARGB to HCT" ("green", "blue" and "blue tone 90"), to
// two decimals.
TEST(Hct, MatchesPublishedValues)
{
    const Hct green = Hct::fromArgb(0xff00ff00);
    EXPECT_NEAR(green.hue(), 142.139, 0.005);
    EXPECT_NEAR(green.chroma(), 108.410, 0.005);
    EXPECT_NEAR(green.tone(), 87.737, 0.005);

    const Hct blue = Hct::fromArgb(0xff0000ff);
    EXPECT_NEAR(blue.hue(), 282.788, 0.005);
    EXPECT_NEAR(blue.chroma(), 87.230, 0.005);
    EXPECT_NEAR(blue.tone(), 32.302, 0.005);

    // Blue's hue and chroma do not exist at tone 90: the solver keeps hue and tone and gives the
    // most chroma there is.
    const Hct blueAt90 = Hct::from(282.788, 87.230, 90.0);
    EXPECT_NEAR(blueAt90.hue(), 282.239, 0.005);
    EXPECT_NEAR(blueAt90.chroma(), 19.144, 0.005);
    EXPECT_NEAR(blueAt90.tone(), 90.035, 0.005);
}

// Material colour utilities, HCT solver tests "Red", "Green" and "Blue" and HCT tests
// "gamutMap_red", "gamutMap_green", "gamutMap_blue", "gamutMap_white" and "gamutMap_midgray" for
// the named colours; its solver test "Exhaustive" runs every sRGB colour, which belongs in a
// benchmark's time budget rather than a unit test's, so a spread sample of the cube stands in
// for it here.
TEST(Hct, SolverRecoversTheColourOfItsOwnHueChromaAndTone)
{
    std::vector<Argb> colours = {0xFFFE0315, 0xFF15FE03, 0xFF0315FE, 0xffff0000,
                                 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff777777};
    for (Argb rgb = 0; rgb <= 0xFFFFFF; rgb += 251)
        colours.push_back(0xFF000000u | rgb);
    for (const Argb argb : colours) {
        const Hct hct = Hct::fromArgb(argb);
        ASSERT_EQ(hex(Hct::solveToArgb(hct.hue(), hct.chroma(), hct.tone())), hex(argb));
    }
}

// Material colour utilities, HCT test "Correctness" over its grid of hues, chromas and tones.
TEST(Hct, SolverKeepsHueAndToneAndNeverInventsChroma)
{
    for (int hue = 15; hue < 360; hue += 30) {
        for (int chroma = 0; chroma <= 100; chroma += 10) {
            for (int tone = 20; tone <= 80; tone += 10) {
                SCOPED_TRACE(::testing::Message() << "hct " << hue << " " << chroma << " " << tone);
                const Hct hct = Hct::from(hue, chroma, tone);
                if (chroma > 0) {
                    EXPECT_NEAR(hct.hue(), hue, 4.0);
                }
                EXPECT_LT(hct.chroma(), chroma + 2.5);
                if (hct.chroma() < chroma - 2.5) {
                    // Less chroma than asked for only at the edge of sRGB.
                    const Argb argb = hct.toArgb();
                    const auto onEdge = [](int c) { return c == 0 || c == 255; };
                    EXPECT_TRUE(onEdge(redFromArgb(argb)) || onEdge(greenFromArgb(argb)) || onEdge(blueFromArgb(argb)))
                        << hex(argb);
                }
                EXPECT_NEAR(hct.tone(), tone, 0.5);
            }
        }
    }
}

// Material colour utilities, HCT tests "LimitedToSRGB" and "TruncatesColors".
TEST(Hct, DescribesTheSrgbColourItHolds)
{
    const Hct hct = Hct::from(120.0, 200.0, 50.0);
    const Cam16 cam = Cam16::fromArgb(hct.toArgb());
    EXPECT_EQ(cam.hue, hct.hue());
    EXPECT_EQ(cam.chroma, hct.chroma());
    EXPECT_EQ(lstarFromArgb(hct.toArgb()), hct.tone());

    const Hct green = Hct::from(120.0, 60.0, 50.0);
    EXPECT_LT(green.chroma(), 60.0);
    EXPECT_LT(Hct::from(green.hue(), green.chroma(), 180.0).chroma(), green.chroma());
}

// ---- Tonal palettes ---------------------------------------------------------------------------

TEST(TonalPalette, TonesMatchPublishedPalettesOfBlue)
{
    struct Case {
        int tone;
        Argb ofBlue;         // Material colour utilities, tonal palette test "tones of blue"
        Argb ofBlueChroma16; // ... and core palette test "of blue", its secondary palette
    };
    const std::vector<Case> cases = {
        {0, 0xff000000, 0xff000000},  {10, 0xff00006e, 0xff191a2c}, {20, 0xff0001ac, 0xff2e2f42},
        {30, 0xff0000ef, 0xff444559}, {40, 0xff343dff, 0xff5c5d72}, {50, 0xff5a64ff, 0xff75758b},
        {60, 0xff7c84ff, 0xff8f8fa6}, {70, 0xff9da3ff, 0xffa9a9c1}, {80, 0xffbec2ff, 0xffc5c4dd},
        {90, 0xffe0e0ff, 0xffe1e0f9}, {95, 0xfff1efff, 0xfff1efff}, {100, 0xffffffff, 0xffffffff},
    };
    const TonalPalette blue = TonalPalette::fromArgb(0xff0000ff);
    const TonalPalette blueChroma16(blue.hue(), 16.0);
    for (const Case &c : cases) {
        EXPECT_EQ(hex(blue.tone(c.tone)), hex(c.ofBlue)) << "tone " << c.tone;
        EXPECT_EQ(hex(blueChroma16.tone(c.tone)), hex(c.ofBlueChroma16)) << "tone " << c.tone;
    }
    // Tones off the usual steps.
    EXPECT_EQ(hex(blue.tone(99)), "fffffbff");
    EXPECT_EQ(hex(blue.tone(3)), "ff00003c");
}

// ---- The scheme -------------------------------------------------------------------------------

struct Role {
    const char *name;
    Argb ColorScheme::*member;
};

#define CORVELLE_ROLE(name)                                                                                            \
    Role                                                                                                               \
    {                                                                                                                  \
#name, &ColorScheme::name                                                                                      \
    }

// Material colour utilities, scheme test "light scheme from high chroma color": every light
// role it publishes, for seed #FA2BEC.
TEST(ColorScheme, LightTonalSpotMatchesPublishedSchemeOfAHighChromaSeed)
{
    const std::vector<std::pair<Role, Argb>> expected = {
        {CORVELLE_ROLE(primary), 0xff814c77},
        {CORVELLE_ROLE(onPrimary), 0xffffffff},
        {CORVELLE_ROLE(primaryContainer), 0xffffd7f3},
        {CORVELLE_ROLE(onPrimaryContainer), 0xff340830},
        {CORVELLE_ROLE(secondary), 0xff6e5868},
        {CORVELLE_ROLE(onSecondary), 0xffffffff},
        {CORVELLE_ROLE(secondaryContainer), 0xfff8daee},
        {CORVELLE_ROLE(onSecondaryContainer), 0xff271624},
        {CORVELLE_ROLE(tertiary), 0xff815343},
        {CORVELLE_ROLE(onTertiary), 0xffffffff},
        {CORVELLE_ROLE(tertiaryContainer), 0xffffdbd0},
        {CORVELLE_ROLE(onTertiaryContainer), 0xff321207},
        {CORVELLE_ROLE(error), 0xffba1a1a},
        {CORVELLE_ROLE(onError), 0xffffffff},
        {CORVELLE_ROLE(errorContainer), 0xffffdad6},
        {CORVELLE_ROLE(onErrorContainer), 0xff410002},
        {CORVELLE_ROLE(surface), 0xfffff7f9},
        {CORVELLE_ROLE(onSurface), 0xff201a1e},
        {CORVELLE_ROLE(surfaceVariant), 0xffeedee7},
        {CORVELLE_ROLE(onSurfaceVariant), 0xff4e444b},
        {CORVELLE_ROLE(outline), 0xff80747b},
        {CORVELLE_ROLE(outlineVariant), 0xffd2c2cb},
        {CORVELLE_ROLE(shadow), 0xff000000},
        {CORVELLE_ROLE(scrim), 0xff000000},
        {CORVELLE_ROLE(inverseSurface), 0xff362e33},
        {CORVELLE_ROLE(onInverseSurface), 0xfffaedf3},
        {CORVELLE_ROLE(inversePrimary), 0xfff3b2e4},
        // Its scheme test "dark scheme from high chroma color" shows neutral tone 90 as its
        // onSurface.
        {CORVELLE_ROLE(surfaceContainerHighest), 0xffecdfe5},
    };
    const ColorScheme scheme = ColorScheme::lightTonalSpot(0xfffa2bec);
    for (const auto &[role, argb] : expected)
        EXPECT_EQ(hex(scheme.*role.member), hex(argb)) << role.name;
}

TEST(ColorScheme, LightTonalSpotMatchesPublishedRolesOfOtherSeeds)
{
    struct Case {
        Argb seed;
        Role role;
        Argb expected;
    };
    const std::vector<Case> cases = {
        // Material colour utilities, scheme test "3rd party light scheme".
        {0xff6750a4, CORVELLE_ROLE(primary), 0xff65558f},
        {0xff6750a4, CORVELLE_ROLE(secondary), 0xff625b71},
        {0xff6750a4, CORVELLE_ROLE(tertiary), 0xff7e5260},
        {0xff6750a4, CORVELLE_ROLE(surface), 0xfffdf7ff},
        {0xff6750a4, CORVELLE_ROLE(onSurface), 0xff1d1b20},
        // Material colour utilities, tonal spot scheme tests "lightTheme_standardContrast_" and
        // the role: "..._primary", "..._primaryContainer", "..._onPrimaryContainer",
        // "..._surface", "..._onSurface", "..._onSecondary", "..._onTertiary", "..._onError".
        {0xff0000ff, CORVELLE_ROLE(primary), 0xff555992},
        {0xff0000ff, CORVELLE_ROLE(primaryContainer), 0xffe0e0ff},
        {0xff0000ff, CORVELLE_ROLE(onPrimaryContainer), 0xff11144b},
        {0xff0000ff, CORVELLE_ROLE(surface), 0xfffbf8ff},
        {0xff0000ff, CORVELLE_ROLE(onSurface), 0xff1b1b21},
        {0xff0000ff, CORVELLE_ROLE(onSecondary), 0xffffffff},
        {0xff0000ff, CORVELLE_ROLE(onTertiary), 0xffffffff},
        {0xff0000ff, CORVELLE_ROLE(onError), 0xffffffff},
        // ... and its tests "darkTheme_standardContrast_primary",
        // "darkTheme_standardContrast_onTertiaryContainer" and
        // "darkTheme_standardContrast_onSurface", which show the same palettes' tones that these light roles use:
        // primary 80, tertiary 90 and neutral 90.
        {0xff0000ff, CORVELLE_ROLE(inversePrimary), 0xffbec2ff},
        {0xff0000ff, CORVELLE_ROLE(tertiaryContainer), 0xffffd8ee},
        {0xff0000ff, CORVELLE_ROLE(surfaceContainerHighest), 0xffe4e1e9},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hex(ColorScheme::lightTonalSpot(c.seed).*c.role.member), hex(c.expected))
            << hex(c.seed) << " " << c.role.name;
    }
}

// The property that Material colour utilities' dynamic colour test "Scheme: ...; Seed color:
// ...; Contrast level: ...; Dark: ..." checks on every scheme: text roles reach a 4.5:1 contrast
// with the surface they sit on. It covers our own seed too, for which no reference values are
// published.
TEST(ColorScheme, TextRolesAreLegibleOnTheirSurfaces)
{
    const std::vector<std::pair<Role, Role>> pairs = {
        {CORVELLE_ROLE(onPrimary), CORVELLE_ROLE(primary)},
        {CORVELLE_ROLE(onPrimaryContainer), CORVELLE_ROLE(primaryContainer)},
        {CORVELLE_ROLE(onSecondary), CORVELLE_ROLE(secondary)},
        {CORVELLE_ROLE(onSecondaryContainer), CORVELLE_ROLE(secondaryContainer)},
        {CORVELLE_ROLE(onTertiary), CORVELLE_ROLE(tertiary)},
        {CORVELLE_ROLE(onTertiaryContainer), CORVELLE_ROLE(tertiaryContainer)},
        {CORVELLE_ROLE(onError), CORVELLE_ROLE(error)},
        {CORVELLE_ROLE(onErrorContainer), CORVELLE_ROLE(errorContainer)},
        {CORVELLE_ROLE(onSurface), CORVELLE_ROLE(surface)},
        {CORVELLE_ROLE(onSurface), CORVELLE_ROLE(surfaceContainerHighest)},
        {CORVELLE_ROLE(onSurfaceVariant), CORVELLE_ROLE(surface)},
        {CORVELLE_ROLE(onSurfaceVariant), CORVELLE_ROLE(surfaceContainerHighest)},
        {CORVELLE_ROLE(onInverseSurface), CORVELLE_ROLE(inverseSurface)},
        {CORVELLE_ROLE(primary), CORVELLE_ROLE(surface)},
    };
    for (const Argb seed : {0xffff0000u, 0xffffff00u, 0xff00ff00u, 0xff0000ffu, kAppSeedColor}) {
        const ColorScheme scheme = ColorScheme::lightTonalSpot(seed);
        for (const auto &[text, surface] : pairs) {
            EXPECT_GE(contrastRatio(scheme.*text.member, scheme.*surface.member), 4.5)
                << hex(seed) << " " << text.name << " on " << surface.name;
        }
    }
}

TEST(ColorScheme, AppSchemeIsTheLightTonalSpotOfItsSeedComputedOnce)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    EXPECT_EQ(&scheme, &ColorScheme::appScheme());
    EXPECT_EQ(scheme, ColorScheme::lightTonalSpot(0xFF2196F3));
    // The seed's alpha plays no part.
    EXPECT_EQ(ColorScheme::lightTonalSpot(0x002196F3), scheme);

    const QColor primary = toQColor(scheme.primary);
    EXPECT_EQ(primary.rgba(), scheme.primary);
    EXPECT_EQ(primary.alpha(), 255);
}

} // namespace
} // namespace corvelle
