// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_types.h"

#include <QCoro/QCoroTask>
#include <QListView>

#include <optional>

class QMenu;
class QPushButton;

namespace corvelle {

class ConversationModel;
class MessageDelegate;
struct MessageRow;

/// The messages of a conversation, newest at the bottom, painted by a MessageDelegate. It opens
/// at the first unread message (under "Unread messages"), at a message asked for (centred and
/// marked for a moment), or at the newest; a history shorter than the view sits at its bottom.
/// The view keeps the reader's place: at the newest message while they are there (a round
/// button, "↓ N", counts the messages that came below while they read further up), and otherwise
/// the message at the view's bottom edge where it was, while older messages come in above (which
/// it asks for as the reader nears the top), newer ones below, and the view changes its size. It
/// reports every message on screen as seen while the window is active, lets the reader
/// select a message's text by dragging and copy it (Ctrl+C), and offers what can be done with a
/// message in its menu.
class MessageListView : public QListView {
    Q_OBJECT

public:
    explicit MessageListView(ConversationModel *model, QWidget *parent = nullptr);
    ~MessageListView() override;

    /// How long the message opened at stays marked.
    static constexpr int kHighlightMilliseconds = 2000;

    MessageDelegate *messageDelegate() const { return _delegate; }
    /// The button that goes to the newest message; shown while new messages wait below.
    QPushButton *jumpButton() const { return _jump; }

    /// Loads the first messages the first time: those around `at` when given (then centres it
    /// and marks it for a moment), else the newest (then goes to the first unread one, or the
    /// newest). From now on it follows the window's activation to report messages as seen.
    void open(std::optional<MessageId> at = std::nullopt);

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
    /// Where every change of the rows or the view's size ends: the reader's place is put back.
    void updateGeometries() override;

private:
    QCoro::Task<> _loadInitial(std::optional<MessageId> at);
    /// Goes where the conversation opens: the message asked for, the first unread, the newest.
    void _placeInitially(std::optional<MessageId> at);
    void _followModel();
    /// Keeps the reader's place as it is now: at the newest, or the message at the bottom edge.
    void _noteAnchor();
    /// Scrolls back to the place kept by _noteAnchor.
    void _keepAnchor();
    /// Lets a history shorter than the view stand at its bottom: the space above it, empty.
    void _fitShortHistory();
    /// What follows a move: asking for older or newer messages, reporting what is on screen.
    void _afterMove();
    void _highlight(MessageId message);
    void _placeJumpButton();
    void _updateJumpButton();
    void _loadOlderIfNearTop();
    void _loadNewerIfNearBottom();
    /// Reports every message on screen as seen (each once), while the window is active.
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
    /// Whether the view stays at the newest message as rows come and the size changes.
    bool _stuckToBottom = true;
    int _newBelow = 0;
    /// Otherwise the message at the view's bottom edge, and how far its bottom stands above it.
    MessageId _anchorMessage = 0;
    int _anchorFromBottom = 0;
    /// While the view moves itself back into place, its moves are not the reader's.
    bool _placing = false;
    bool _afterMovePending = false;
    /// The empty space above a history shorter than the view.
    int _topGap = 0;
};

} // namespace corvelle
