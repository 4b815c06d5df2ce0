// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/search_field.h"

#include "core/ui/icon_button.h"
#include "core/ui/material_color.h"
#include "core/ui/text_field.h"
#include "core/ui/text_field_model.h"
#include "core/ui/theme.h"

#include <QPainter>

namespace corvelle {
namespace {

// A dense outlined field: 40 px high, the icon 20 px across, 12 px from the leading edge and 8 px
// from the text. They grow with the text (textScaled); the outline and its corners do not.
constexpr int kContainerHeight = 40;
constexpr int kIconSize = 20;
constexpr int kIconInset = 12;
constexpr int kIconGap = 8;
constexpr int kTrailingPadding = 12;
// QLineEdit keeps 2 px of its own between the text margin and the text.
constexpr int kLineEditInnerMargin = 2;

} // namespace

SearchField::SearchField(const QString &placeholder, const QString &accessibleName, QWidget *parent)
    : QLineEdit(parent)
{
    applyFieldLook(this);
    setPlaceholderText(placeholder);
    setAccessibleName(accessibleName);
    setClearButtonEnabled(true);
    setTextMargins(textScaled(kIconInset + kIconSize + kIconGap) - kLineEditInnerMargin, 0,
                   textScaled(kTrailingPadding) - kLineEditInnerMargin, 0);
}

QRectF SearchField::iconRect() const
{
    const qreal size = textScaled(kIconSize);
    return {qreal(textScaled(kIconInset)), (height() - size) / 2, size, size};
}

QSize SearchField::sizeHint() const
{
    return {QLineEdit::sizeHint().width(), textScaled(kContainerHeight)};
}

QSize SearchField::minimumSizeHint() const
{
    return {QLineEdit::minimumSizeHint().width(), textScaled(kContainerHeight)};
}

void SearchField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event); // text, placeholder, selection, cursor and the clear button

    const ColorScheme &scheme = ColorScheme::appScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen outline = fieldOutlinePen(*this);
    const qreal penWidth = outline.widthF();
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2),
                            kFieldCornerRadius, kFieldCornerRadius);
    QColor icon = toQColor(scheme.onSurfaceVariant);
    if (!isEnabled())
        icon.setAlphaF(0.38f);
    paintIcon(painter, IconGlyph::Search, iconRect(), icon);
}

void SearchField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    update(); // the outline takes the primary colour
}

void SearchField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void SearchField::enterEvent(QEnterEvent *event)
{
    QLineEdit::enterEvent(event);
    update();
}

void SearchField::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    update();
}

} // namespace corvelle
