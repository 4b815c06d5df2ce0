// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// CAM16, the colour appearance model that gives HCT its hue and chroma.

#include "core/ui/material_color_spaces.h"

#include <array>

namespace corvelle {

/// The surroundings in which CAM16 judges a colour. Everything here uses `standard()`: sRGB's
/// D65 white, a mid-grey background (L* 50), an average surround and an adapting luminance of
/// 200/pi * Y(L* 50) / 100.
struct ViewingConditions {
    double n = 0;                 ///< background Y relative to the white's Y
    double aw = 0;                ///< achromatic response of the white
    double nbb = 0;               ///< background induction factor
    double ncb = 0;               ///< chromatic induction factor
    double c = 0;                 ///< impact of the surround
    double nc = 0;                ///< chromatic induction of the surround
    std::array<double, 3> rgbD{}; ///< per-channel discount of the illuminant
    double fl = 0;                ///< luminance-level adaptation factor
    double flRoot = 0;            ///< fl to the power 0.25
    double z = 0;                 ///< base exponent of lightness

    static ViewingConditions make(const std::array<double, 3> &whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountingIlluminant);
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

    static Cam16 fromArgb(Argb argb, const ViewingConditions &vc = ViewingConditions::standard());
    static Cam16 fromXyz(double x, double y, double z, const ViewingConditions &vc = ViewingConditions::standard());
    static Cam16 fromJch(double j, double c, double h, const ViewingConditions &vc = ViewingConditions::standard());
    static Cam16 fromUcs(double jstar, double astar, double bstar,
                         const ViewingConditions &vc = ViewingConditions::standard());

    /// The XYZ that shows this appearance under `vc`.
    std::array<double, 3> toXyz(const ViewingConditions &vc = ViewingConditions::standard()) const;
    /// The nearest sRGB colour; channels out of gamut are clamped.
    Argb toArgb(const ViewingConditions &vc = ViewingConditions::standard()) const;
    /// Perceived difference in CAM16-UCS (Delta E').
    double distance(const Cam16 &other) const;
};

} // namespace corvelle
