// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

class QColor;
class QPainter;
class QRectF;

namespace corvelle {

// The ticks beside the user's own message, in pixels before the text scale: one check 12 wide
// for a sent message, or two overlapping ones 17 wide for a read one, 9 high, in strokes of 1.5.
inline constexpr qreal kTickWidth = 12;
inline constexpr qreal kDoubleTickWidth = 17;
inline constexpr qreal kTickHeight = 9;
inline constexpr qreal kTickStroke = 1.5;

/// One check in `box`, or two (`twice`) for a message that was read, in `color`.
void paintTicks(QPainter &painter, const QRectF &box, bool twice, const QColor &color);

} // namespace corvelle
