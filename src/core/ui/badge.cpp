// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/badge.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <QtMath>

#include <cmath>

namespace corvelle {
namespace {

/// labelSmall, made again only when the text's size changes: chat rows measure their badge for
/// every size hint and paint, and a type style costs a font look-up.
const QFont &badgeFont()
{
    static qreal scale = 0;
    static QFont font;
    if (const qreal now = textScale(); now != scale) {
        scale = now;
        font = typeStyle(TypeRole::LabelSmall);
    }
    return font;
}

} // namespace

int badgeRadius()
{
    return textScaled(kBadgeRadius);
}

QRectF badgeBounds(QPointF centre, const QString &text)
{
    const qreal radius = badgeRadius();
    const qreal textWidth = QFontMetricsF(badgeFont()).horizontalAdvance(text);
    // Whole pixels on each side of the centre, as the circle has.
    const qreal halfWidth = qMax(radius, std::ceil(textWidth / 2 + kBadgePadding * textScale()));
    return {centre.x() - halfWidth, centre.y() - radius, 2 * halfWidth, 2 * radius};
}

QRectF badgeBounds(QPointF centre, qint64 count)
{
    return badgeBounds(centre, QString::number(count));
}

void paintBadge(QPainter &painter, QPointF centre, const QString &text, const BadgeColors &colors)
{
    const QRectF bounds = badgeBounds(centre, text);
    const qreal radius = bounds.height() / 2;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    // A circle when the bounds are square; otherwise a pill whose ends are the circle's halves,
    // so every digit stands on the fill, in one colour.
    painter.drawRoundedRect(bounds, radius, radius);

    painter.setPen(colors.ink);
    painter.setFont(badgeFont());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    painter.restore();
}

void paintBadge(QPainter &painter, QPointF centre, qint64 count)
{
    const ColorScheme &s = ColorScheme::appScheme();
    paintBadge(painter, centre, QString::number(count), {toQColor(s.primary), toQColor(s.onPrimary)});
}

Badge::Badge(qint64 count, QWidget *parent)
    : QWidget(parent)
    , _count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::number(count));
}

void Badge::setCount(qint64 count)
{
    _count = count;
    setAccessibleName(QString::number(count));
    updateGeometry();
    update();
}

QSize Badge::sizeHint() const
{
    const QSizeF size = badgeBounds({}, _count).size();
    return {qCeil(size.width()), qCeil(size.height())};
}

QSize Badge::minimumSizeHint() const
{
    return sizeHint();
}

void Badge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBadge(painter, QRectF(rect()).center(), _count);
}

} // namespace corvelle
