#include "core/ui/text_button.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace corvelle {
namespace {

// Material's sizes; both grow with the label's text (textScaled).
constexpr int kHeight = 40;
constexpr int kSidePadding = 12;

} // namespace

TextButton::TextButton(const QString &label, QWidget *parent)
    : MaterialButton<QPushButton>(parent)
{
    setFont(typeStyle(TypeRole::LabelLarge));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setText(label);
    setAccessibleName(label);
}

QRect TextButton::labelRect() const
{
    const int padding = textScaled(kSidePadding);
    return rect().adjusted(padding, 0, -padding, 0);
}

QSize TextButton::sizeHint() const
{
    // The label's whole width: rounding its fractional advance down would elide it.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(text())) + 2 * textScaled(kSidePadding), textScaled(kHeight)};
}

QSize TextButton::minimumSizeHint() const
{
    return {textScaled(kHeight), textScaled(kHeight)};
}

void TextButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = ColorScheme::appScheme();
    QColor content = toQColor(s.primary);
    if (!isEnabled()) {
        content = toQColor(s.onSurface);
        content.setAlphaF(0.38f);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QColor> layer = stateLayer(content)) {
        const QRectF pill = QRectF(rect());
        const qreal radius = pill.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(*layer);
        painter.drawRoundedRect(pill, radius, radius);
    }
    // At the edge of the pill, in the colour of Material's focus indicator, against the surface.
    paintFocusRing(painter, QRectF(rect()), 0, toQColor(s.secondary));
    const QRect textRect = labelRect();
    painter.setPen(content);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace corvelle
