// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Material 3 colour from a seed: the HCT colour model (hue and chroma from CAM16, tone from
// L*), tonal palettes and the light tonal-spot scheme that the whole program paints with.
// The maths is plain C++; only toQColor touches Qt. Each part has a header of its own; this one
// gathers them.

#include "core/ui/material_color_cam16.h"
#include "core/ui/material_color_hct.h"
#include "core/ui/material_color_palette.h"
#include "core/ui/material_color_scheme.h"
#include "core/ui/material_color_spaces.h"
