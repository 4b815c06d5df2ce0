// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/telegram_service.h"

#include <QCoro/QCoroTask>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QPushButton;

namespace corvelle {

class AppBar;
class ConversationModel;
class IconButton;

/// The field a message is written in: Enter sends, Shift+Enter starts a new line. It grows with
/// its text up to a few lines, then scrolls.
class ComposerField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ComposerField(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted();
    /// Up, Down, Page Up or Page Down pressed where the field has nothing to do with it: with
    /// no text (Up and Down), or always (the page keys). The conversation moves through its
    /// messages instead.
    void navigationKey(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

/// One chat's conversation: a bar with the chat's title and a way back, the messages, and the
/// field to write in. It loads the history when first shown, keeps to the newest message while
/// the reader is there, and tells TDLib that the chat is open while it is shown. Esc or the
/// back button asks to close it (closeRequested); whoever shows it decides where that leads.
class ConversationScreen : public QWidget {
    Q_OBJECT

public:
    ConversationScreen(std::shared_ptr<TelegramService> service, ChatId chatId, QWidget *parent = nullptr);
    ~ConversationScreen() override;

    ChatId chatId() const { return _chatId; }

    ConversationModel *model() const { return _model; }
    QListView *view() const { return _view; }
    ComposerField *composer() const { return _composer; }
    /// The button that goes to the newest message; shown while new messages wait below.
    QPushButton *jumpButton() const { return _jump; }
    /// The line that says why a message was not sent.
    QLabel *problemLine() const { return _problem; }
    /// What screen readers were last told of: the newest incoming message, as it arrived.
    QLabel *announcement() const { return _announcement; }
    /// The text selected by dragging across a message, or empty.
    QString selectedText() const;

    /// Whether the view shows the newest message.
    bool isAtBottom() const;
    /// Sends what the field holds, as the send button does.
    void sendComposed();
    /// Keeps what the field holds as the chat's draft and tells TDLib that the chat is closed:
    /// what closing the conversation does, before the screen goes.
    void leave();
    /// Shows or hides the bar's back button: a conversation beside the list needs none (Esc
    /// still closes it).
    void setBackButtonVisible(bool visible);

Q_SIGNALS:
    void closeRequested();
    /// A link in a message was activated (the screen opens it in the desktop's programs).
    void linkActivated(const QUrl &url);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _open();
    QCoro::Task<> _send(QString text);
    void _scrollToBottom();
    /// Scrolls so that the message's row stands `offset` pixels below the view's top.
    void _restoreAnchor(MessageId message, int offset);
    void _placeJumpButton();
    void _updateJumpButton();
    void _loadOlderIfNearTop();
    /// Reports the incoming messages on screen as seen, while the window is active.
    void _markVisibleViewed();
    void _showMenu(const QPoint &at);
    void _copyCurrent();
    /// Follows a drag over the view's rows: a press starts a selection, a move extends it.
    bool _selectionEvent(QEvent *event);
    void _setOpen(bool open);

    std::shared_ptr<TelegramService> _service;
    ChatId _chatId;
    AppBar *_bar = nullptr;
    IconButton *_back = nullptr;
    QListView *_view = nullptr;
    ConversationModel *_model = nullptr;
    ComposerField *_composer = nullptr;
    IconButton *_sendButton = nullptr;
    QPushButton *_jump = nullptr;
    QLabel *_problem = nullptr;
    QLabel *_announcement = nullptr;
    class MessageDelegate *_delegate = nullptr;
    /// A selection dragged across one message's text: the message, and where it began and ends.
    MessageId _selectionMessage = 0;
    int _selectionAnchor = -1;
    int _selectionEnd = -1;
    bool _dragging = false;
    bool _opened = false;
    bool _loaded = false;
    bool _chatOpen = false;
    bool _left = false;
    bool _sending = false;
    /// Whether the view was at the bottom before the last change of its rows.
    bool _stuckToBottom = true;
    int _newBelow = 0;
    /// The row at the top of the view and its offset, kept while older rows come in above.
    int _anchorRow = -1;
    int _anchorOffset = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace corvelle
