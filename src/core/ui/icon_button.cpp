// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/icon_button.h"

#include "core/ui/material_color.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace corvelle {
namespace {

constexpr int kTargetSize = 40;
constexpr int kIconSize = 24;

// In the 24-unit grid: an arc of 300 degrees around the centre, open on the right, and an
// arrowhead at its upper end pointing clockwise into the opening.
void paintRefresh(QPainter &painter, const QColor &color)
{
    constexpr QPointF centre(12, 12);
    constexpr qreal radius = 7;
    constexpr qreal stroke = 2;
    constexpr qreal headAngle = 45; // degrees, counter-clockwise from three o'clock
    constexpr qreal arcSpan = 300;  // from the head counter-clockwise
    constexpr qreal headLength = 4; // along the direction of turning
    constexpr qreal headHalfWidth = 4;

    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), int(headAngle * 16),
                    int(arcSpan * 16));

    const qreal theta = headAngle * std::numbers::pi / 180;
    const QPointF outward(std::cos(theta), -std::sin(theta)); // y grows downwards
    const QPointF clockwise(std::sin(theta), std::cos(theta));
    const QPointF base = centre + radius * outward;
    QPainterPath head;
    head.moveTo(base + headLength * clockwise);
    head.lineTo(base + headHalfWidth * outward);
    head.lineTo(base - headHalfWidth * outward);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(head);
}

} // namespace

/// Material's arrow: a shaft and a head, pointing right, turned by `degrees` about the centre.
void paintArrow(QPainter &painter, const QColor &color, qreal degrees)
{
    painter.translate(12, 12);
    painter.rotate(degrees);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(-7, 0), QPointF(7, 0));
    painter.drawPolyline(QPolygonF({QPointF(0, -7), QPointF(7, 0), QPointF(0, 7)}));
}

/// A filled paper plane pointing right.
void paintSend(QPainter &painter, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(QPolygonF(
        {QPointF(3, 20), QPointF(21, 12), QPointF(3, 4), QPointF(3, 10.5), QPointF(15, 12), QPointF(3, 13.5)}));
}

/// Material's "more" icon: three dots in a column.
void paintMore(QPainter &painter, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const qreal y : {5.0, 12.0, 19.0})
        painter.drawEllipse(QPointF(12, y), 2, 2);
}

/// Material's "search" icon: a ring, and a handle from it down to the right.
void paintSearch(QPainter &painter, const QColor &color)
{
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(9.5, 9.5), 5.5, 5.5);
    painter.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
}

void paintIcon(QPainter &painter, IconGlyph glyph, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / kIconSize, box.height() / kIconSize);
    switch (glyph) {
    case IconGlyph::Refresh:
        paintRefresh(painter, color);
        break;
    case IconGlyph::Back:
        paintArrow(painter, color, 180);
        break;
    case IconGlyph::Down:
        paintArrow(painter, color, 90);
        break;
    case IconGlyph::Send:
        paintSend(painter, color);
        break;
    case IconGlyph::More:
        paintMore(painter, color);
        break;
    case IconGlyph::Search:
        paintSearch(painter, color);
        break;
    }
    painter.restore();
}

IconButton::IconButton(IconGlyph glyph, const QString &accessibleName, QWidget *parent)
    : MaterialButton<QAbstractButton>(parent)
    , _glyph(glyph)
{
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(kTargetSize, kTargetSize);
}

QSize IconButton::sizeHint() const
{
    return {kTargetSize, kTargetSize};
}

QSize IconButton::minimumSizeHint() const
{
    return sizeHint();
}

void IconButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = ColorScheme::appScheme();
    QColor content = toQColor(s.onSurfaceVariant);
    if (!isEnabled()) {
        content = toQColor(s.onSurface);
        content.setAlphaF(0.38f);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QColor> layer = stateLayer(content)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*layer);
        painter.drawEllipse(QRectF(rect()));
    }
    // At the edge of the circle, in the colour of Material's focus indicator, against the surface.
    paintFocusRing(painter, QRectF(rect()), 0, toQColor(s.secondary));
    const QRectF iconBox((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintIcon(painter, _glyph, iconBox, content);
}

} // namespace corvelle
