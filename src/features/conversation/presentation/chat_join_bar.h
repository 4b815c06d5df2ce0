// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_state.h"
#include "features/telegram/domain/telegram_service.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QLabel;

namespace corvelle {

class FilledButton;

/// What the user can do under a chat's messages.
enum class ChatEntry : std::uint8_t {
    Write,    ///< write in it: the composer
    Join,     ///< a public group or channel the user is not a member of
    StartBot, ///< a bot the user has never written to
    ReadOnly, ///< nothing: a channel the user may not post in, or a group they cannot join
};

/// What the user can do in `chat`, from what the session knows of it: Join while the store says
/// that the user has left a supergroup or a channel (or never joined it), StartBot for a private
/// chat with a bot that holds no message yet, ReadOnly in a channel where the user may not post
/// or a group that barred them, Write otherwise (and while the store knows no more).
ChatEntry chatEntryOf(const SessionState &state, const TelegramChatInfo &chat);

/// The bar in place of the composer for a chat that the user is not in yet: a "Join" button for a
/// group or a channel ("joinChat"), or "Start" for a bot ("sendBotStartMessage"), and the line
/// that says why it failed. The button waits, disabled, for TDLib's answer; the composer takes
/// the bar's place once the session says that the user is in (whoever shows the bar decides,
/// from chatEntryOf).
class ChatJoinBar : public QWidget {
public:
    static constexpr const char *kJoin = "Join";
    static constexpr const char *kStart = "Start";

    ChatJoinBar(std::shared_ptr<TelegramService> service, ChatId chatId, QWidget *parent = nullptr);

    /// Shows the bar for Join or StartBot, with its button; hides it for the rest.
    void setEntry(ChatEntry entry);
    ChatEntry entry() const { return _entry; }

    FilledButton *button() const { return _button; }
    /// The line that says why joining or starting failed.
    QLabel *problemLine() const { return _problem; }

private:
    QCoro::Task<> _act();

    std::shared_ptr<TelegramService> _service;
    ChatId _chatId;
    ChatEntry _entry = ChatEntry::Write;
    FilledButton *_button = nullptr;
    QLabel *_problem = nullptr;
    bool _waiting = false;
};

} // namespace corvelle
