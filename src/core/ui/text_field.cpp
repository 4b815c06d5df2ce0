// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/text_field.h"

#include "core/ui/material_color.h"
#include "core/ui/text_field_model.h"
#include "core/ui/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>

#include <limits>

namespace corvelle {
namespace {

// Material's outlined text field: a 56 px container with 4 px corners and 16 px side padding,
// its label resting in a gap of the top edge. The label's upper half lies above the container.
// The band, the container's height and the padding grow with the text (textScaled), so that the
// label and the text keep their room at any text size; the corners and the outline do not.
constexpr int kLabelBand = 8;
constexpr int kContainerHeight = 56;
constexpr int kPadding = 16;
constexpr int kLabelGapPadding = 4;
// QLineEdit keeps 2 px of its own between the text margin and the text.
constexpr int kLineEditInnerMargin = 2;

// The style of every field: ours, whatever style the application runs, so that the password
// character is the same everywhere. One instance, released with the application.
QStyle *fieldStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = createAppStyle();
        style->setParent(qApp);
    }
    return style;
}

QColor withAlpha(Argb argb, float alpha)
{
    QColor color = toQColor(argb);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

void applyFieldLook(QLineEdit *field)
{
    field->setStyle(fieldStyle());
    field->setFrame(false);
    field->setFont(typeStyle(TypeRole::BodyLarge));
    field->setAttribute(Qt::WA_Hover);

    const ColorScheme &s = ColorScheme::appScheme();
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent); // the outline is the field's only shape
    palette.setColor(QPalette::Text, toQColor(s.onSurface));
    palette.setColor(QPalette::Disabled, QPalette::Text, withAlpha(s.onSurface, 0.38f));
    palette.setColor(QPalette::PlaceholderText, toQColor(s.onSurfaceVariant));
    palette.setColor(QPalette::Highlight, toQColor(s.primary));
    palette.setColor(QPalette::HighlightedText, toQColor(s.onPrimary));
    field->setPalette(palette);
}

QPen fieldOutlinePen(const QLineEdit &field)
{
    const ColorScheme &s = ColorScheme::appScheme();
    if (!field.isEnabled())
        return QPen(withAlpha(s.onSurface, 0.12f), 1.0);
    if (field.hasFocus())
        return QPen(toQColor(s.primary), 2.0);
    return QPen(toQColor(field.underMouse() ? s.onSurface : s.outline), 1.0);
}

TextField::TextField(const QString &label, TextFieldModel *model, InputKind kind, bool obscured, QWidget *parent)
    : QLineEdit(parent)
    , _model(model)
    , _kind(kind)
    , _obscured(obscured)
{
    applyFieldLook(this);
    setMaxLength(std::numeric_limits<int>::max());
    setTextMargins(textScaled(kPadding) - kLineEditInnerMargin, textScaled(kLabelBand),
                   textScaled(kPadding) - kLineEditInnerMargin, 0);

    setLabel(label);
    setEchoMode(_obscured ? QLineEdit::Password : QLineEdit::Normal);
    _updateInputMethodHints();

    _pullFromModel();
    if (_model)
        connect(_model, &TextFieldModel::changed, this, &TextField::_pullFromModel);
    connect(this, &QLineEdit::textChanged, this, &TextField::_pushToModel);
    connect(this, &QLineEdit::cursorPositionChanged, this, &TextField::_pushToModel);
    connect(this, &QLineEdit::selectionChanged, this, &TextField::_pushToModel);
}

TextField::~TextField()
{
    // Whatever the base classes do on the way out is no edit of the user's.
    disconnect(this, nullptr, this, nullptr);
    if (_model)
        disconnect(_model, nullptr, this, nullptr);
}

void TextField::setLabel(const QString &label)
{
    _label = label;
    setAccessibleName(label);
    update();
}

void TextField::setInputKind(InputKind kind)
{
    _kind = kind;
    _updateInputMethodHints();
}

void TextField::setObscured(bool obscured)
{
    _obscured = obscured;
    setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    _updateInputMethodHints(); // setEchoMode rewrites the hints
}

void TextField::_updateInputMethodHints()
{
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (_kind) {
    case InputKind::PlainText:
        break;
    case InputKind::PhoneNumber:
        hints = Qt::ImhDialableCharactersOnly;
        break;
    case InputKind::Number:
        hints = Qt::ImhDigitsOnly;
        break;
    case InputKind::Email:
        hints = Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
        break;
    }
    if (_obscured)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    setInputMethodHints(hints);
}

void TextField::_pullFromModel()
{
    if (_syncing || !_model)
        return;
    const QScopedValueRollback guard(_syncing, true);
    if (text() != _model->text())
        setText(_model->text());
    const int anchor = _model->anchorPosition();
    const int cursor = _model->cursorPosition();
    if (anchor == cursor)
        setCursorPosition(cursor); // also drops any selection
    else
        setSelection(anchor, cursor - anchor);
}

void TextField::_pushToModel()
{
    if (_syncing || !_model)
        return;
    const QScopedValueRollback guard(_syncing, true);
    const int cursor = cursorPosition();
    int anchor = cursor;
    if (hasSelectedText())
        anchor = cursor == selectionStart() ? selectionEnd() : selectionStart();
    _model->setState(text(), anchor, cursor);
}

QSize TextField::sizeHint() const
{
    return {QLineEdit::sizeHint().width(), textScaled(kLabelBand) + textScaled(kContainerHeight)};
}

QSize TextField::minimumSizeHint() const
{
    return {QLineEdit::minimumSizeHint().width(), textScaled(kLabelBand) + textScaled(kContainerHeight)};
}

void TextField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event); // text, selection and cursor

    const ColorScheme &s = ColorScheme::appScheme();
    const QColor labelColor = !isEnabled() ? withAlpha(s.onSurface, 0.38f)
        : hasFocus()                       ? toQColor(s.primary)
                                           : toQColor(s.onSurfaceVariant);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const int labelBand = textScaled(kLabelBand);
    const int padding = textScaled(kPadding);
    const QFont labelFont = typeStyle(TypeRole::BodySmall);
    const QFontMetrics metrics(labelFont);
    const QString shownLabel = metrics.elidedText(_label, Qt::ElideRight, qMax(0, width() - 2 * padding));
    const QRect labelRect(padding, 0, metrics.horizontalAdvance(shownLabel), 2 * labelBand);

    if (!shownLabel.isEmpty()) {
        const QRect gap = labelRect.adjusted(-kLabelGapPadding, 0, kLabelGapPadding, 0);
        painter.setClipRegion(QRegion(rect()).subtracted(gap));
    }
    const QPen outline = fieldOutlinePen(*this);
    const qreal penWidth = outline.widthF();
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(
        QRectF(penWidth / 2, labelBand + penWidth / 2, width() - penWidth, textScaled(kContainerHeight) - penWidth),
        kFieldCornerRadius, kFieldCornerRadius);
    painter.setClipping(false);

    painter.setFont(labelFont);
    painter.setPen(labelColor);
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, shownLabel);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    // The form decides what Enter does; it never reaches a default button as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (!event->isAutoRepeat())
            Q_EMIT submitted();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    update(); // outline and label take the primary colour
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void TextField::enterEvent(QEnterEvent *event)
{
    QLineEdit::enterEvent(event);
    update();
}

void TextField::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    update();
}

} // namespace corvelle
