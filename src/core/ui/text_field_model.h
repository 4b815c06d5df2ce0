// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

namespace corvelle {

/// The editable text of one text field, with its cursor and selection.
///
/// A screen's state owns the model; the field widgets that show it come and go with each build
/// of the screen's body. A new field takes text, cursor and selection from the model, and every
/// edit in a field, a mere move of the cursor included, is written back at once, so nothing is
/// lost when the body is rebuilt.
///
/// Positions count UTF-16 code units, as QString and QLineEdit do. The selection runs from the
/// anchor, where it was started, to the cursor; they are equal when nothing is selected.
class TextFieldModel : public QObject {
    Q_OBJECT

public:
    explicit TextFieldModel(QObject *parent = nullptr);

    QString text() const { return _text; }
    int cursorPosition() const { return _cursor; }
    int anchorPosition() const { return _anchor; }

    bool hasSelection() const { return _anchor != _cursor; }
    int selectionStart() const { return qMin(_anchor, _cursor); }
    int selectionEnd() const { return qMax(_anchor, _cursor); }
    QString selectedText() const;

    /// Replaces the text; the cursor goes to its end and nothing is selected.
    void setText(const QString &text);
    /// Moves the cursor and drops the selection. The position is clamped to the text.
    void setCursorPosition(int position);
    /// Selects from `anchor` to `cursor` (either may be the larger); both are clamped to the text.
    void setSelection(int anchor, int cursor);
    /// Sets everything at once, as a field does after an edit; positions are clamped.
    void setState(const QString &text, int anchor, int cursor);

Q_SIGNALS:
    /// The text, the cursor or the selection changed.
    void changed();
    /// The text changed (emitted before changed()).
    void textChanged(const QString &text);

private:
    QString _text;
    int _anchor = 0;
    int _cursor = 0;
};

} // namespace corvelle
