#pragma once

#include "features/telegram/domain/session_types.h"

#include <optional>
#include <variant>
#include <vector>

namespace corvelle {

// What TDLib reports about the session, one type for each update that the session store folds.
// The data side reads them from TDLib's updates (tdlib_session_decode.h).

namespace session_event {

struct Authorization {
    AuthorizationDetails details;
};
struct Connection {
    ConnectionState state = ConnectionState::Unknown;
};
struct User {
    TelegramUser user;
};
/// A chat, sent once before anything else names it.
struct NewChat {
    TelegramChatInfo chat;
};
struct ChatTitle {
    ChatId chatId = 0;
    std::string title;
};
struct ChatPhoto {
    ChatId chatId = 0;
    std::optional<ProfilePhoto> photo;
};
/// The last message changed; `positions` replace all of the chat's positions.
struct ChatLastMessage {
    ChatId chatId = 0;
    std::optional<TelegramMessage> lastMessage;
    std::vector<ChatPosition> positions;
};
/// The chat's place in one list changed; order 0 takes it out of that list.
struct ChatPositionChanged {
    ChatId chatId = 0;
    ChatPosition position;
};
/// The draft changed; `positions` replace all of the chat's positions.
struct ChatDraft {
    ChatId chatId = 0;
    std::optional<DraftMessage> draft;
    std::vector<ChatPosition> positions;
};
struct ChatReadInbox {
    ChatId chatId = 0;
    MessageId lastReadInboxMessageId = 0;
    std::int32_t unreadCount = 0;
};
struct ChatReadOutbox {
    ChatId chatId = 0;
    MessageId lastReadOutboxMessageId = 0;
};
struct ChatUnreadMentionCount {
    ChatId chatId = 0;
    std::int32_t unreadMentionCount = 0;
};
struct ChatMarkedAsUnread {
    ChatId chatId = 0;
    bool isMarkedAsUnread = false;
};
struct ChatNotificationSettingsChanged {
    ChatId chatId = 0;
    ChatNotificationSettings settings;
};
struct ScopeNotificationSettings {
    NotificationScope scope = NotificationScope::PrivateChats;
    std::int32_t muteFor = 0;
};
struct File {
    TelegramFile file;
};

} // namespace session_event

using SessionEvent = std::variant<session_event::Authorization, session_event::Connection, session_event::User,
                                  session_event::NewChat, session_event::ChatTitle, session_event::ChatPhoto,
                                  session_event::ChatLastMessage, session_event::ChatPositionChanged,
                                  session_event::ChatDraft, session_event::ChatReadInbox, session_event::ChatReadOutbox,
                                  session_event::ChatUnreadMentionCount, session_event::ChatMarkedAsUnread,
                                  session_event::ChatNotificationSettingsChanged,
                                  session_event::ScopeNotificationSettings, session_event::File>;

} // namespace corvelle
