// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/circular_progress.h"

#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace corvelle {
namespace {

constexpr int kSize = 48;
constexpr qreal kStroke = 4;
constexpr qreal kInset = 4; // from the widget's edge to the middle of the stroke

// The arc's motion. In each cycle its head runs ahead by up to kTravel degrees in the first
// half and its tail catches up in the second, so that each cycle starts where the last ended,
// kTravel further on; the whole also turns steadily. One loop of the animation holds
// kCyclesPerLoop cycles and kTurnsPerLoop steady turns: both bring the arc back to where the
// loop began (4 x 270 degrees is three full turns), so the loops join without a jump.
constexpr int kCycleMs = 1333;
constexpr int kCyclesPerLoop = 4;
constexpr qreal kTravel = 270;
constexpr qreal kTurnsPerLoop = 3;
constexpr qreal kMinimumSweep = 10;

// Material's "fast out, slow in" (standard) easing.
const QEasingCurve &standardEasing()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

} // namespace

CircularProgress::CircularProgress(QWidget *parent)
    : QWidget(parent)
    , _animation(new QVariantAnimation(this))
{
    setFixedSize(kSize, kSize);
    setBusyProgress(this, tr("Loading"));
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(kCycleMs * kCyclesPerLoop);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

bool CircularProgress::isAnimating() const
{
    return _animation->state() == QAbstractAnimation::Running;
}

QSize CircularProgress::sizeHint() const
{
    return {kSize, kSize};
}

QSize CircularProgress::minimumSizeHint() const
{
    return sizeHint();
}

void CircularProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _animation->start();
}

void CircularProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _animation->stop();
}

void CircularProgress::paintEvent(QPaintEvent *)
{
    const qreal progress = _animation->currentValue().toReal(); // 0..1 through one loop
    const qreal cycles = progress * kCyclesPerLoop;
    const qreal cycle = std::floor(cycles);
    const qreal within = cycles - cycle;
    const qreal head = standardEasing().valueForProgress(qBound(0.0, within * 2, 1.0));
    const qreal tail = standardEasing().valueForProgress(qBound(0.0, within * 2 - 1, 1.0));

    // Degrees clockwise from twelve o'clock.
    const qreal start = (cycle + tail) * kTravel + progress * kTurnsPerLoop * 360;
    const qreal sweep = kMinimumSweep + (head - tail) * (kTravel - kMinimumSweep);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(toQColor(ColorScheme::appScheme().primary), kStroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF circle = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    // QPainter counts sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(circle, int(std::lround((90 - start) * 16)), int(std::lround(-sweep * 16)));
}

ProgressPlaceholder::ProgressPlaceholder(const QString &waitingFor, QWidget *parent)
    : QWidget(parent)
    , _indicator(new CircularProgress(this))
{
    setArrangingOnly(this);
    setBusyProgress(_indicator, waitingFor);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_indicator, 0, 0, Qt::AlignCenter);
}

} // namespace corvelle
