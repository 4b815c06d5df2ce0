// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/onboarding/presentation/sign_in_form.h"

#include "core/ui/accessibility.h"
#include "core/ui/filled_button.h"
#include "core/ui/material_color.h"
#include "core/ui/text_button.h"
#include "core/ui/theme.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace corvelle {

WrappingLabel *formText(const QString &text)
{
    auto *label = new WrappingLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(text);
    return label;
}

QPlainTextEdit *scrollingText(const QString &text, const QString &accessibleName)
{
    auto *area = new QPlainTextEdit(text);
    area->setReadOnly(true);
    area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    area->setAccessibleName(accessibleName);
    return area;
}

RejectionLine::RejectionLine()
    : WrappingLabel(QString())
{
    setTextFormat(Qt::PlainText);
    setFont(typeStyle(TypeRole::BodySmall));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, toQColor(ColorScheme::appScheme().error));
    setPalette(palette);
    setObjectName(QStringLiteral("rejectionLine"));
    setAlert(this);
    hide();
}

void RejectionLine::say(const QString &text)
{
    const bool changed = text != this->text();
    setText(text);
    setAccessibleName(text);
    const bool wasVisible = isVisible();
    setVisible(!text.isEmpty());
    if (changed && wasVisible && !text.isEmpty())
        announceAlert(this);
}

SignInFormBuilder::SignInFormBuilder(std::function<bool()> ready)
    : _form(std::make_unique<QWidget>())
    , _layout(new QVBoxLayout(_form.get()))
    , _ready(std::move(ready))
{
    _layout->setContentsMargins(24, 24, 24, 24);
    _layout->setSpacing(0);
    _layout->addStretch();
}

SignInFormBuilder &SignInFormBuilder::text(const QString &text)
{
    if (!text.isEmpty()) {
        _layout->addWidget(formText(text));
        _layout->addSpacing(16);
    }
    return *this;
}

SignInFormBuilder &SignInFormBuilder::widget(QWidget *widget, int spacingAfter)
{
    _layout->addWidget(widget);
    _layout->addSpacing(spacingAfter);
    return *this;
}

SignInFormBuilder &SignInFormBuilder::field(const QString &label, TextFieldModel *model, InputKind kind, bool obscured)
{
    if (!_fields.empty())
        _layout->addSpacing(12);
    auto *field = new TextField(label, model, kind, obscured);
    _layout->addWidget(field);
    if (!_firstField)
        _firstField = model;
    _fields.push_back(field);
    return *this;
}

SignInFormBuilder &SignInFormBuilder::rejectionLine(RejectionLine *line)
{
    _layout->addSpacing(4);
    _layout->addWidget(line);
    return *this;
}

SignInFormBuilder &SignInFormBuilder::continueButton(std::function<void()> onClick)
{
    _layout->addSpacing(16);
    auto *button = new FilledButton(QStringLiteral("Continue"));
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(onClick));
    _layout->addWidget(button, 0, Qt::AlignHCenter);
    _continue = button;
    return *this;
}

SignInFormBuilder &SignInFormBuilder::textButton(const QString &label, std::function<void()> onClick,
                                                 TextButton **created)
{
    _layout->addSpacing(8);
    auto *button = new TextButton(label);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(onClick));
    _layout->addWidget(button, 0, Qt::AlignHCenter);
    if (created)
        *created = button;
    return *this;
}

SignInFormBuilder &SignInFormBuilder::note(const QString &text)
{
    _layout->addSpacing(16);
    _layout->addWidget(formText(text));
    return *this;
}

QWidget *SignInFormBuilder::finish()
{
    if (_continue) {
        for (TextField *field : _fields) {
            QObject::connect(field, &TextField::submitted, _continue, [button = _continue, ready = _ready] {
                // click() itself does nothing while the button is disabled.
                if (!ready || ready())
                    button->click();
            });
        }
    }
    _layout->addStretch();
    return _form.release();
}

} // namespace corvelle
