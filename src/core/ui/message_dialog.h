// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace corvelle {

class TextButton;

/// A question or a notice in the program's own look: Material's basic dialog, its title and text
/// over the scheme's high surface, and a row of text buttons at its end.
///
/// The keyboard works it as any dialog: Esc rejects it (no button counts as clicked), Enter and
/// Return press the default button, which has the focus when the dialog opens, and Tab moves
/// between the buttons. A question that destroys something makes its safe choice the default.
/// Readers hear the title as the dialog's name and the text as its description; a notice
/// (`Kind::Notice`) is announced as an alert.
class MessageDialog : public QDialog {
    Q_OBJECT

public:
    enum class Kind { Question, Notice };
    /// What pressing a button does to the dialog besides recording the press.
    enum class Role { Accept, Reject };

    MessageDialog(Kind kind, const QString &title, const QString &text, QWidget *parent = nullptr);

    QString text() const;

    /// Adds a button at the end of the row, which accepts or rejects the dialog when pressed.
    QAbstractButton *addButton(const QString &label, Role role);
    /// The button that Enter presses and that has the focus when the dialog opens; the first
    /// button added, until this is called.
    void setDefaultButton(QAbstractButton *button);
    QAbstractButton *defaultButton() const { return _default; }

    QList<QAbstractButton *> buttons() const { return _buttons; }
    /// The button the user pressed, or none (the dialog was closed or Esc was pressed).
    QAbstractButton *clickedButton() const { return _clicked; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *_text = nullptr;
    QHBoxLayout *_buttonRow = nullptr;
    QList<QAbstractButton *> _buttons;
    QPointer<QAbstractButton> _default;
    QPointer<QAbstractButton> _clicked;
};

} // namespace corvelle
