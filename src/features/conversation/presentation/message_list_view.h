// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_types.h"

#include <QCoro/QCoroTask>
#include <QListView>

class QMenu;
class QPushButton;

namespace corvelle {

class ConversationModel;
class MessageDelegate;
struct MessageRow;

/// The messages of a conversation, newest at the bottom, painted by a MessageDelegate. The view
/// keeps the reader's place: at the newest message while they are there (a button, "↓ N", counts
/// the messages that came below while they read further up), and where it was while older
/// messages come in above, which it asks for as the reader nears the top. It reports the incoming
/// messages on screen as seen while the window is active, lets the reader select a message's text
/// by dragging and copy it (Ctrl+C), and offers what can be done with a message in its menu.
class MessageListView : public QListView {
    Q_OBJECT

public:
    explicit MessageListView(ConversationModel *model, QWidget *parent = nullptr);
    ~MessageListView() override;

    MessageDelegate *messageDelegate() const { return _delegate; }
    /// The button that goes to the newest message; shown while new messages wait below.
    QPushButton *jumpButton() const { return _jump; }

    /// Loads the first messages the first time (then goes to the first unread one, or the
    /// newest), and from now on follows the window's activation to report messages as seen.
    void open();

    /// Whether the view shows the newest message.
    bool isAtBottom() const;
    /// Goes to the newest message and stays there as new ones come.
    void scrollToNewest();
    /// Goes to the newest message and makes it the current one (Ctrl+End).
    void goToNewest();
    /// Goes to the oldest message loaded and makes it the current one (Ctrl+Home).
    void goToOldest();
    /// Scrolls a page towards the newest messages (`pages` > 0) or the oldest, leaving the focus.
    void scrollByPage(int pages);
    /// Moves through the messages as `event`'s key says, from the field below: from the newest
    /// message when none is current. Gives the view the focus.
    void navigate(QKeyEvent *event);

    /// The text selected by dragging across a message, or empty.
    QString selectedText() const;

Q_SIGNALS:
    /// A link in a message was activated, for the desktop to open.
    void linkActivated(const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _loadInitial();
    void _followModel();
    /// Scrolls so that the message's row stands `offset` pixels below the view's top.
    void _restoreAnchor(MessageId message, int offset);
    void _placeJumpButton();
    void _updateJumpButton();
    void _loadOlderIfNearTop();
    /// Reports the incoming messages on screen as seen, while the window is active.
    void _markVisibleViewed();
    void _showMenu(const QPoint &at);
    /// What can be done with the message at the row: copying it, and retrying or deleting one
    /// that failed to send.
    void _addMessageActions(QMenu &menu, const MessageRow &row);
    void _copyCurrent();
    /// Follows a drag over the view's rows: a press starts a selection, a move extends it.
    bool _selectionEvent(QEvent *event);
    void _startSelection(const QPointF &point);

    ConversationModel *_model;
    MessageDelegate *_delegate = nullptr;
    QPushButton *_jump = nullptr;
    /// A selection dragged across one message's text: the message, and where it began and ends.
    struct TextDrag {
        MessageId message = 0;
        int anchor = -1;
        int end = -1;
        bool dragging = false;
    } _drag;
    bool _opened = false;
    bool _loaded = false;
    /// Whether the view was at the bottom before the last change of its rows.
    bool _stuckToBottom = true;
    int _newBelow = 0;
    /// The row at the top of the view and its offset, kept while older rows come in above.
    int _anchorRow = -1;
    int _anchorOffset = 0;
};

} // namespace corvelle
