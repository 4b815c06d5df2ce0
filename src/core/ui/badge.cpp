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

QRectF badgeBounds(QPointF centre, qint64 count)
{
    const qreal radius = badgeRadius();
    const qreal textWidth = QFontMetricsF(badgeFont()).horizontalAdvance(QString::number(count));
    // Whole pixels on each side of the centre, as the circle has.
    const qreal halfWidth = qMax(radius, std::ceil(textWidth / 2 + kBadgePadding * textScale()));
    return {centre.x() - halfWidth, centre.y() - radius, 2 * halfWidth, 2 * radius};
}

void paintBadge(QPainter &painter, QPointF centre, qint64 count)
{
    const ColorScheme &s = ColorScheme::appScheme();
    const QRectF bounds = badgeBounds(centre, count);
    const qreal radius = bounds.height() / 2;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(s.primary));
    // A circle when the bounds are square; otherwise a pill whose ends are the circle's halves,
    // so every digit stands on the fill, in one colour.
    painter.drawRoundedRect(bounds, radius, radius);

    painter.setPen(toQColor(s.onPrimary));
    painter.setFont(badgeFont());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, QString::number(count));
    painter.restore();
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
