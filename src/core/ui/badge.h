#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace corvelle {

/// The badge's circle: radius 10, 20 px across.
inline constexpr qreal kBadgeRadius = 10;

/// Paints a count badge centred on `centre`: a filled circle of radius kBadgeRadius in the
/// primary colour with `count` in decimal digits, in labelSmall, in its middle. The count is
/// never shortened or capped. Digits too wide for the circle run past its sides; the part of
/// them outside the circle is painted in the primary colour, so that they stay legible on the
/// surface around it. For item delegates, which check for a zero count themselves.
void paintBadge(QPainter &painter, QPointF centre, qint64 count);

/// The area paintBadge covers around `centre`: the circle, widened to the digits if they are
/// wider.
QRectF badgeBounds(QPointF centre, qint64 count);

/// A widget that shows one badge, as wide as badgeBounds.
class Badge : public QWidget {
    Q_OBJECT

public:
    explicit Badge(qint64 count, QWidget *parent = nullptr);

    qint64 count() const { return _count; }
    void setCount(qint64 count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 _count;
};

} // namespace corvelle
