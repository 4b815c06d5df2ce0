// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/overlay_scroll_bar.h"

#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace corvelle {
namespace {

// The thumb keeps clear of the edges by this much, at the side and at both ends.
constexpr int kEdgeGap = 2;
constexpr float kThumbOpacity = 0.5f;
constexpr float kActiveThumbOpacity = 0.8f;
constexpr float kTrackOpacity = 0.08f;

QColor withAlpha(Argb argb, float alpha)
{
    QColor color = toQColor(argb);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea *area)
    : QWidget(area->viewport())
    , _area(area)
    , _bar(area->verticalScrollBar())
{
    setArrangingOnly(this);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    area->viewport()->installEventFilter(this);
    connect(_bar, &QScrollBar::rangeChanged, this, &OverlayScrollBar::_place);
    // Scrolling moves the viewport's children with the content: the bar goes back to its edge.
    connect(_bar, &QScrollBar::valueChanged, this, &OverlayScrollBar::_place);
    _place();
}

QRectF OverlayScrollBar::thumbRect() const
{
    if (!_bar || _bar->maximum() <= _bar->minimum())
        return {};
    const qreal track = height() - 2.0 * kEdgeGap;
    const qreal span = _bar->maximum() - _bar->minimum();
    const qreal length =
        std::clamp(track * _bar->pageStep() / (span + _bar->pageStep()), std::min<qreal>(kMinimumThumb, track), track);
    const qreal top = kEdgeGap + (track - length) * (_bar->value() - _bar->minimum()) / span;
    const qreal thumbWidth = _wide() ? kWideWidth : kThinWidth;
    return {width() - kEdgeGap - thumbWidth, top, thumbWidth, length};
}

void OverlayScrollBar::_place()
{
    if (!_area || !_bar)
        return;
    const QWidget *viewport = _area->viewport();
    setGeometry(viewport->width() - kWidth, 0, kWidth, viewport->height());
    const bool scrolls = _bar->maximum() > _bar->minimum();
    if (scrolls)
        raise();
    setVisible(scrolls);
    update();
}

bool OverlayScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the area is read only for a resize, never while it is being destroyed.
    if (event->type() == QEvent::Resize && _area && watched == _area->viewport())
        _place();
    return QWidget::eventFilter(watched, event);
}

void OverlayScrollBar::paintEvent(QPaintEvent *)
{
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty())
        return;
    const ColorScheme &scheme = ColorScheme::appScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = thumb.width() / 2;
    if (_wide()) {
        painter.setBrush(withAlpha(scheme.onSurface, kTrackOpacity));
        painter.drawRoundedRect(QRectF(thumb.left(), kEdgeGap, thumb.width(), height() - 2.0 * kEdgeGap), radius,
                                radius);
    }
    painter.setBrush(withAlpha(scheme.onSurfaceVariant, _wide() ? kActiveThumbOpacity : kThumbOpacity));
    painter.drawRoundedRect(thumb, radius, radius);
}

void OverlayScrollBar::mousePressEvent(QMouseEvent *event)
{
    const QRectF thumb = thumbRect();
    if (event->button() != Qt::LeftButton || thumb.isEmpty() || !_bar)
        return QWidget::mousePressEvent(event);
    const qreal y = event->position().y();
    if (y >= thumb.top() && y <= thumb.bottom()) {
        _dragFrom = y - thumb.top();
        update();
    } else {
        _bar->triggerAction(y < thumb.top() ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
    }
    event->accept();
}

void OverlayScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragFrom || !_bar)
        return QWidget::mouseMoveEvent(event);
    const QRectF thumb = thumbRect();
    const qreal room = height() - 2.0 * kEdgeGap - thumb.height();
    if (room <= 0)
        return;
    const qreal fraction = std::clamp((event->position().y() - *_dragFrom - kEdgeGap) / room, 0.0, 1.0);
    _bar->setValue(_bar->minimum() + qRound(fraction * (_bar->maximum() - _bar->minimum())));
    event->accept();
}

void OverlayScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _dragFrom) {
        _dragFrom.reset();
        update();
    }
    event->accept();
}

void OverlayScrollBar::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void OverlayScrollBar::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

OverlayScrollBar *useOverlayScrollBars(QAbstractScrollArea *area)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return new OverlayScrollBar(area);
}

} // namespace corvelle
