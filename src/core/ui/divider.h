// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

class QPainter;

namespace corvelle {

/// The thickness of a list divider in pixels.
inline constexpr int kDividerThickness = 1;

/// Paints a divider across the last pixel row of `rowRect` in the outlineVariant colour. Item
/// delegates call it for the rows that have a neighbour below; the row's size hint includes
/// the divider.
void paintDivider(QPainter &painter, const QRect &rowRect);

} // namespace corvelle
