// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

#include <functional>

class QEvent;
class QKeyEvent;
class QObject;

namespace corvelle {

/// Makes a view of chat rows as the chat list's views are: rows that open, never selected, laid
/// out in batches, with a thin scroll bar over their right edge while they overflow. A click on a row, or Enter on the current one, opens it: `open` gets the row,
/// called in `context`. The caller sets the item delegate, then the model, then calls
/// openOnToggle.
QListView *makeChatListView(const QString &name, QObject *context, const std::function<void(int row)> &open);

/// Takes a reader's Toggle on a row of the view as opening it: the row becomes current, opens,
/// and stays unselected. For a view that has its model.
void openOnToggle(QListView *view);

/// The event as a key press without modifiers (the keypad's aside), or null: the keys that the
/// lists and the search take for themselves (Esc, Down).
const QKeyEvent *plainKeyPress(const QEvent *event);

} // namespace corvelle
