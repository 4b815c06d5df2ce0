// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/text_field.h"
#include "core/ui/text_field_model.h"
#include "core/ui/wrapping_label.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace corvelle {

class TextButton;

/// A line of explanation above a sign-in form's field: plain text, selectable with the mouse.
WrappingLabel *formText(const QString &text);

/// A long text that scrolls inside the space it is given and never widens or lengthens the
/// window: read-only, selectable with the mouse and the keyboard.
QPlainTextEdit *scrollingText(const QString &text, const QString &accessibleName);

/// The line under a sign-in form that says why TDLib rejected what was sent; hidden while empty.
class RejectionLine : public WrappingLabel {
public:
    RejectionLine();

    /// Shows `text` (hides the line for none); readers hear it as it appears or changes.
    void say(const QString &text);
};

/// Lays out one sign-in form: text above, the fields, the rejection line, "Continue" and text
/// buttons for other ways on, centred vertically inside a 24-pixel inset.
///
/// Enter in any of the form's fields presses its "Continue", unless the button is disabled or
/// `ready`, when given, says no (a request of the form's is still out, say); a form without
/// "Continue" ignores Enter.
class SignInFormBuilder {
public:
    explicit SignInFormBuilder(std::function<bool()> ready = {});

    SignInFormBuilder &text(const QString &text);
    SignInFormBuilder &widget(QWidget *widget, int spacingAfter = 16);
    SignInFormBuilder &field(const QString &label, TextFieldModel *model, InputKind kind = InputKind::PlainText,
                             bool obscured = false);
    SignInFormBuilder &rejectionLine(RejectionLine *line);
    SignInFormBuilder &continueButton(std::function<void()> onClick);
    /// A text button; `created`, when given, receives it.
    SignInFormBuilder &textButton(const QString &label, std::function<void()> onClick, TextButton **created = nullptr);
    /// A line of explanation below what came before.
    SignInFormBuilder &note(const QString &text);

    TextFieldModel *firstField() const { return _firstField; }

    /// The form, for the caller to own. A builder never finished (the state wanted a message
    /// instead) deletes what it began.
    QWidget *finish();

private:
    std::unique_ptr<QWidget> _form;
    QVBoxLayout *_layout;
    std::function<bool()> _ready;
    TextFieldModel *_firstField = nullptr;
    std::vector<TextField *> _fields;
    QAbstractButton *_continue = nullptr;
};

} // namespace corvelle
