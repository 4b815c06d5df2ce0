// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/delivery_ticks.h"

#include "core/ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace corvelle {

void paintTicks(QPainter &painter, const QRectF &box, bool twice, const QColor &color)
{
    const QPen pen(color, kTickStroke * textScale(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal edge = pen.widthF() / 2;
    const qreal width = kTickWidth * textScale();
    auto check = [&](qreal left) {
        QPainterPath path;
        path.moveTo(left + edge, box.top() + box.height() * 0.5);
        path.lineTo(left + width * 0.36, box.bottom() - edge);
        path.lineTo(left + width - edge, box.top() + edge);
        painter.drawPath(path);
    };
    check(box.left());
    if (twice)
        check(box.right() - width);
}

} // namespace corvelle
