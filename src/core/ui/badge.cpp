#include "core/ui/badge.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace corvelle {
namespace {

QFont badgeFont()
{
    return typeStyle(TypeRole::LabelSmall);
}

} // namespace

QRectF badgeBounds(QPointF centre, qint64 count)
{
    const qreal textWidth = QFontMetricsF(badgeFont()).horizontalAdvance(QString::number(count));
    const qreal halfWidth = qMax(kBadgeRadius, std::ceil(textWidth / 2));
    return {centre.x() - halfWidth, centre.y() - kBadgeRadius, 2 * halfWidth, 2 * kBadgeRadius};
}

void paintBadge(QPainter &painter, QPointF centre, qint64 count)
{
    const ColorScheme &s = ColorScheme::appScheme();
    const QColor fill = toQColor(s.primary);
    const QColor digits = toQColor(s.onPrimary);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, kBadgeRadius, kBadgeRadius);

    // onPrimary inside the circle, primary beyond it: one pass over the glyphs with a radial
    // brush whose colour turns at the circle's edge.
    constexpr qreal reach = kBadgeRadius + 1;
    QRadialGradient brush(centre, reach);
    brush.setColorAt(0, digits);
    brush.setColorAt((kBadgeRadius - 0.25) / reach, digits);
    brush.setColorAt((kBadgeRadius + 0.25) / reach, fill);
    brush.setColorAt(1, fill);
    brush.setSpread(QGradient::PadSpread);
    painter.setPen(QPen(QBrush(brush), 1));
    const QFont font = badgeFont();
    painter.setFont(font);
    const QRectF box = badgeBounds(centre, count).adjusted(-2, 0, 2, 0);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     QString::number(count));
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
    return badgeBounds({}, _count).size().toSize();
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
