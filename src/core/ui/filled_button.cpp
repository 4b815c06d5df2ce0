#include "core/ui/filled_button.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QKeyEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace corvelle {
namespace {

// Material's sizes; both grow with the label's text (textScaled).
constexpr int kHeight = 40;
constexpr int kSidePadding = 24;
// The focus ring keeps this much of the fill outside it, so that the fill still outlines the pill.
constexpr int kFocusRingInset = 3;

} // namespace

FilledButton::FilledButton(const QString &label, QWidget *parent)
    : MaterialButton<QPushButton>(parent)
{
    setFont(typeStyle(TypeRole::LabelLarge));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setLabel(label);
}

void FilledButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    updateGeometry();
}

QRect FilledButton::labelRect() const
{
    const int padding = textScaled(kSidePadding);
    return rect().adjusted(padding, 0, -padding, 0);
}

QSize FilledButton::sizeHint() const
{
    // The label's whole width: rounding its fractional advance down would elide it.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(text())) + 2 * textScaled(kSidePadding), textScaled(kHeight)};
}

QSize FilledButton::minimumSizeHint() const
{
    return {textScaled(kHeight), textScaled(kHeight)};
}

void FilledButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = ColorScheme::appScheme();
    QColor container = toQColor(s.primary);
    QColor content = toQColor(s.onPrimary);
    if (!isEnabled()) {
        container = toQColor(s.onSurface);
        container.setAlphaF(0.12f);
        content = toQColor(s.onSurface);
        content.setAlphaF(0.38f);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF pill = QRectF(rect());
    const qreal radius = pill.height() / 2;
    painter.setBrush(container);
    painter.drawRoundedRect(pill, radius, radius);
    if (const std::optional<QColor> layer = stateLayer(content)) {
        painter.setBrush(*layer);
        painter.drawRoundedRect(pill, radius, radius);
    }

    // Inside the fill, in the label's colour: the one colour known to stand out against it.
    paintFocusRing(painter, pill, kFocusRingInset, content);

    const QRect textRect = labelRect();
    painter.setPen(content);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace corvelle
