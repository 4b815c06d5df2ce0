// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace corvelle {

/// The badge's circle at Material's size: radius 10, 20 px across.
inline constexpr int kBadgeRadius = 10;
/// The least room between the digits and the badge's sides at Material's size: what two digits
/// of labelSmall leave in the circle, so that up to two digits keep the circle.
inline constexpr qreal kBadgePadding = 2.5;

/// The radius of the badge's circle, and of a pill's round ends: kBadgeRadius grown with the
/// text (textScaled), so that the digits keep their room at any text size.
int badgeRadius();

/// Paints a count badge centred on `centre` in the primary colour with `count` in decimal
/// digits, in labelSmall and onPrimary, in its middle: a circle of badgeRadius(), or, for a count
/// too wide for it, a pill of the circle's height with round ends of the same radius, as wide as
/// the digits and their padding. The count is never shortened or capped. For item delegates,
/// which check for a zero count themselves.
void paintBadge(QPainter &painter, QPointF centre, qint64 count);

/// The area paintBadge covers around `centre`: the circle, or the pill.
QRectF badgeBounds(QPointF centre, qint64 count);

/// A badge's fill and the colour of its text.
struct BadgeColors {
    QColor fill;
    QColor ink;
};

/// A badge as paintBadge paints it, with `text` (a count's digits, or a mark such as "@") in
/// place of a count, in `colors`: for rows that show a count in a quieter colour, or a mark.
void paintBadge(QPainter &painter, QPointF centre, const QString &text, const BadgeColors &colors);

/// The area that paintBadge covers around `centre` for `text`.
QRectF badgeBounds(QPointF centre, const QString &text);

/// A widget that shows one badge, as large as badgeBounds.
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
