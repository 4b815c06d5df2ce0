// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/label_button.h"

#include "core/ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace corvelle {
namespace {

// Material's button height; it grows with the label's text (textScaled).
constexpr int kButtonHeight = 40;

} // namespace

LabelButton::LabelButton(const QString &label, int sidePadding, QWidget *parent)
    : MaterialButton<QPushButton>(parent)
    , _sidePadding(sidePadding)
{
    setFont(typeStyle(TypeRole::LabelLarge));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setLabel(label);
}

void LabelButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    updateGeometry();
}

QRect LabelButton::labelRect() const
{
    const int padding = textScaled(_sidePadding);
    return rect().adjusted(padding, 0, -padding, 0);
}

QSize LabelButton::sizeHint() const
{
    // The label's whole width: rounding its fractional advance down would elide it.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(text())) + 2 * textScaled(_sidePadding),
            textScaled(kButtonHeight)};
}

QSize LabelButton::minimumSizeHint() const
{
    return {textScaled(kButtonHeight), textScaled(kButtonHeight)};
}

void LabelButton::paintLabel(QPainter &painter, const QColor &color) const
{
    const QRect textRect = labelRect();
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace corvelle
