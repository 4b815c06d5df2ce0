// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/message_dialog.h"

#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"
#include "core/ui/screen_fit.h"
#include "core/ui/text_button.h"
#include "core/ui/theme.h"
#include "core/ui/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvelle {

namespace {

// Material's basic dialog: 24 px inside, 16 px under the title, 24 px above the buttons, 8 px
// between them, and never wider than 560 px.
constexpr int kPadding = 24;
constexpr int kTitleGap = 16;
constexpr int kButtonsGap = 24;
constexpr int kButtonSpacing = 8;
constexpr int kMaximumWidth = 560;
constexpr int kMinimumWidth = 280;

} // namespace

MessageDialog::MessageDialog(Kind kind, const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(text);
    const ColorScheme &s = ColorScheme::appScheme();
    QPalette palette = themePalette();
    palette.setColor(QPalette::Window, toQColor(s.surfaceContainerHigh));
    palette.setColor(QPalette::WindowText, toQColor(s.onSurface));
    setPalette(palette);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(textScaled(kPadding), textScaled(kPadding), textScaled(kPadding), textScaled(kPadding));
    layout->setSpacing(0);
    auto *heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(typeStyle(TypeRole::TitleLarge));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    layout->addSpacing(textScaled(kTitleGap));

    _text = new WrappingLabel(text);
    _text->setTextFormat(Qt::PlainText);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _text->setAccessibleName(text);
    QPalette textPalette = palette;
    textPalette.setColor(QPalette::WindowText, toQColor(s.onSurfaceVariant));
    _text->setPalette(textPalette);
    if (kind == Kind::Notice)
        setAlert(_text);
    layout->addWidget(_text);
    layout->addSpacing(textScaled(kButtonsGap));

    _buttonRow = new QHBoxLayout;
    _buttonRow->setSpacing(textScaled(kButtonSpacing));
    _buttonRow->addStretch();
    layout->addLayout(_buttonRow);

    setMinimumWidth(textScaled(kMinimumWidth));
    setMaximumWidth(textScaled(kMaximumWidth));
}

QString MessageDialog::text() const
{
    return _text->text();
}

QAbstractButton *MessageDialog::addButton(const QString &label, Role role)
{
    auto *button = new TextButton(label);
    _buttonRow->addWidget(button);
    _buttons << button;
    connect(button, &QAbstractButton::clicked, this, [this, button, role] {
        _clicked = button;
        if (role == Role::Accept)
            accept();
        else
            reject();
    });
    if (!_default)
        setDefaultButton(button);
    return button;
}

void MessageDialog::setDefaultButton(QAbstractButton *button)
{
    if (auto *before = qobject_cast<TextButton *>(_default.data()))
        before->setDefault(false);
    _default = button;
    // A QPushButton that is the dialog's default is what QDialog presses for Enter.
    if (auto *pushButton = qobject_cast<TextButton *>(button))
        pushButton->setDefault(true);
}

void MessageDialog::showEvent(QShowEvent *event)
{
    fitOnScreen(*this);
    QDialog::showEvent(event);
    if (_default)
        _default->setFocus(Qt::OtherFocusReason);
}

} // namespace corvelle
