// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_store.h"
#include "features/telegram/domain/telegram_service.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace corvelle {

class AvatarCache;

class AppBar;
class ChatJoinBar;
class ConversationModel;
class IconButton;
class MessageComposer;
class MessageListView;

/// One chat's conversation: a bar with the chat's title, a line under it that says who is in the
/// chat (how many members a group has, or subscribers a channel, or that a user is a bot) and a
/// way back, the messages
/// (MessageListView), and the composer to write in (MessageComposer), or in its place the bar
/// to join the chat or start its bot (ChatJoinBar) while the user is not in it. It tells TDLib that the
/// chat is open while it is shown, and screen readers of each message that comes in. Esc or the
/// back button asks to close it (closeRequested); whoever shows it decides where that leads.
class ConversationScreen : public QWidget {
    Q_OBJECT

public:
    /// `avatars` gives the senders' photos in groups; without it, senders show their initials.
    ConversationScreen(std::shared_ptr<TelegramService> service, std::shared_ptr<AvatarCache> avatars, ChatId chatId,
                       QWidget *parent = nullptr);
    /// Opens at `openAt` when given: the messages around it, it centred and marked for a moment
    /// (MessageListView::open); at the first unread message or the newest otherwise.
    ConversationScreen(std::shared_ptr<TelegramService> service, std::shared_ptr<AvatarCache> avatars, ChatId chatId,
                       std::optional<MessageId> openAt, QWidget *parent = nullptr);
    ~ConversationScreen() override;

    ChatId chatId() const { return _chatId; }
    /// The message the conversation opens at, if one was asked for.
    std::optional<MessageId> openAt() const { return _openAt; }

    /// The bar: the chat's title, and the line under it.
    AppBar *bar() const { return _bar; }

    ConversationModel *model() const { return _model; }
    MessageListView *view() const { return _view; }
    MessageComposer *composer() const { return _composer; }
    /// What shows in the composer's place while the user is not in the chat ("Join", "Start").
    ChatJoinBar *joinBar() const { return _joinBar; }
    /// What screen readers were last told of: the newest incoming message, as it arrived.
    QLabel *announcement() const { return _announcement; }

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

private:
    void _announce(int row);
    void _setOpen(bool open);
    /// Follows the store for what the bar shows: the title and the line under it.
    void _followChat(const SessionChange &change, const SessionState &state);
    void _showSubtitle(const SessionState &state);
    /// Shows the composer, or the join bar in its place, as the session says the user stands.
    void _showEntry(const SessionState &state);
    /// Asks TDLib how many belong to a supergroup or a channel, which its updates often leave
    /// unknown.
    QCoro::Task<> _fetchMemberCount(std::int64_t supergroupId);

    std::shared_ptr<TelegramService> _service;
    ChatId _chatId;
    std::optional<MessageId> _openAt;
    AppBar *_bar = nullptr;
    IconButton *_back = nullptr;
    ConversationModel *_model = nullptr;
    MessageListView *_view = nullptr;
    MessageComposer *_composer = nullptr;
    ChatJoinBar *_joinBar = nullptr;
    QLabel *_announcement = nullptr;
    SessionStore::Subscription _subscription;
    /// The member count that TDLib gave in answer, until the store has one of its own again.
    std::optional<std::int32_t> _fetchedMemberCount;
    bool _chatOpen = false;
    bool _left = false;
};

} // namespace corvelle
