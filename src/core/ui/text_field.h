// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QPen>
#include <QPointer>

namespace corvelle {

class TextFieldModel;

/// The corners of a field's outline, in pixels.
inline constexpr qreal kFieldCornerRadius = 4;

/// Gives a line edit the look that every field of the program shares: the program's style (the
/// same password character everywhere), no frame of the platform's, the body text's font, and the
/// scheme's colours for the text, the placeholder and the selection.
void applyFieldLook(QLineEdit *field);

/// The pen of a field's outline in the field's state: 2 px of primary while it has the focus,
/// 1 px of onSurface under the pointer and of outline otherwise, faint while disabled.
QPen fieldOutlinePen(const QLineEdit &field);

/// What a text field is for. It only tells the platform's input method which on-screen keyboard
/// to offer; the field itself accepts any characters.
enum class InputKind {
    PlainText,
    PhoneNumber,
    Number, ///< a whole number without sign or decimal point
    Email,  ///< an email address
};

/// A labelled single-line text field in Material's outlined look, bound to a TextFieldModel.
///
/// The field is itself the QLineEdit that takes the input, so focus, accessibility and tests
/// address it directly; its label is also its accessible name. It reads text, cursor and
/// selection from the model when created and writes every change back, and follows changes
/// made to the model elsewhere. The model normally outlives the field; if it goes first, the
/// field keeps its text and stands alone.
///
/// There is no validator and no length limit. Enter and Return say `submitted()` (once per press:
/// a held key's repeats say nothing) and go no further, to a default button or elsewhere; what
/// submitting means is the form's business. When obscured, every character shows as "•" on every
/// platform.
class TextField : public QLineEdit {
    Q_OBJECT

public:
    TextField(const QString &label, TextFieldModel *model, InputKind kind = InputKind::PlainText, bool obscured = false,
              QWidget *parent = nullptr);
    ~TextField() override;

    QString label() const { return _label; }
    void setLabel(const QString &label);

    InputKind inputKind() const { return _kind; }
    void setInputKind(InputKind kind);

    bool isObscured() const { return _obscured; }
    void setObscured(bool obscured);

    TextFieldModel *model() const { return _model; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// Enter or Return was pressed in the field.
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void _pullFromModel();
    void _pushToModel();
    void _updateInputMethodHints();

    QString _label;
    QPointer<TextFieldModel> _model;
    InputKind _kind = InputKind::PlainText;
    bool _obscured = false;
    bool _syncing = false;
};

} // namespace corvelle
