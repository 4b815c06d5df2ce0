// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_types.h"
#include "features/telegram/domain/telegram_notification.h"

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
/// A basic group or a supergroup, as TDLib describes it; a member count of 0 means unknown.
struct Group {
    TelegramGroup group;
};
/// The member count from a supergroup's full information.
struct SupergroupMemberCount {
    std::int64_t supergroupId = 0;
    std::int32_t memberCount = 0;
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
struct ChatUnreadReactionCount {
    ChatId chatId = 0;
    std::int32_t unreadReactionCount = 0;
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
/// The user's chat folders, in the user's order, replacing those before.
struct ChatFolders {
    std::vector<ChatFolder> folders;
    /// Where the main list stands among the folders (0: before them all).
    std::int32_t mainListPosition = 0;
};
/// How many chats of a list are unread changed.
struct UnreadChats {
    ChatListRef list;
    UnreadChatCount count;
};

// Messages. The session keeps none of them: each goes to the session's readers as it comes (a
// conversation that shows the chat keeps what it shows).

/// A message came: someone's new message, or one the user is sending (under a temporary id until
/// it is sent).
struct NewMessage {
    TelegramMessage message;
    friend bool operator==(const NewMessage &, const NewMessage &) = default;
};
/// A message the user sent reached Telegram: `message`, under its lasting id, replaces the one
/// that had `oldMessageId`.
struct MessageSendSucceeded {
    TelegramMessage message;
    MessageId oldMessageId = 0;
    friend bool operator==(const MessageSendSucceeded &, const MessageSendSucceeded &) = default;
};
/// A message the user sent could not be sent: `message` (its sending state says why) replaces the
/// one that had `oldMessageId`.
struct MessageSendFailed {
    TelegramMessage message;
    MessageId oldMessageId = 0;
    friend bool operator==(const MessageSendFailed &, const MessageSendFailed &) = default;
};
struct MessageContentChanged {
    ChatId chatId = 0;
    MessageId messageId = 0;
    MessageContent content;
    friend bool operator==(const MessageContentChanged &, const MessageContentChanged &) = default;
};
struct MessageEdited {
    ChatId chatId = 0;
    MessageId messageId = 0;
    std::int64_t editDate = 0;
    friend bool operator==(const MessageEdited &, const MessageEdited &) = default;
};
/// Messages went. When `fromCache` is set (and `isPermanent` is not), they only left TDLib's
/// memory and still exist: a view keeps showing them.
struct MessagesDeleted {
    ChatId chatId = 0;
    std::vector<MessageId> messageIds;
    bool isPermanent = false;
    bool fromCache = false;
    friend bool operator==(const MessagesDeleted &, const MessagesDeleted &) = default;
};
/// The longest text, in UTF-16 code units, that a message may carry.
struct MessageTextLengthMax {
    int length = 0;
};
/// New terms of service for the signed-in user to accept.
struct TermsOfService {
    PendingTermsOfService terms;
};

// Notifications. The session keeps none of them: each change goes to the session's readers as it
// comes (the desktop notifications keep the active ones).

/// A group's active notifications changed: some came, some went (read, deleted, or replaced by
/// newer ones).
struct NotificationGroupChanged {
    NotificationGroupId groupId = 0;
    NotificationGroupKind kind = NotificationGroupKind::Messages;
    ChatId chatId = 0;
    /// The chat whose settings apply to the added notifications (a mention's sender's, say).
    ChatId settingsChatId = 0;
    /// Whether the added notifications may make a sound: false when the chat's sound is off.
    bool soundEnabled = true;
    std::int32_t totalCount = 0;
    /// In the order of their ids.
    std::vector<TelegramNotification> added;
    std::vector<NotificationId> removedIds;
    friend bool operator==(const NotificationGroupChanged &, const NotificationGroupChanged &) = default;
};
/// The notifications that were active when the program last ran, once at the start, before any
/// other change of notifications.
struct ActiveNotifications {
    std::vector<TelegramNotificationGroup> groups;
    friend bool operator==(const ActiveNotifications &, const ActiveNotifications &) = default;
};
/// An active notification changed (its message was edited, say).
struct NotificationChanged {
    NotificationGroupId groupId = 0;
    TelegramNotification notification;
    friend bool operator==(const NotificationChanged &, const NotificationChanged &) = default;
};

} // namespace session_event

/// What happened to the active notifications.
using NotificationEvent = std::variant<session_event::NotificationGroupChanged, session_event::ActiveNotifications,
                                       session_event::NotificationChanged>;

/// What happened to the messages of one chat.
using MessageEvent =
    std::variant<session_event::NewMessage, session_event::MessageSendSucceeded, session_event::MessageSendFailed,
                 session_event::MessageContentChanged, session_event::MessageEdited, session_event::MessagesDeleted>;

using SessionEvent =
    std::variant<session_event::Authorization, session_event::Connection, session_event::User, session_event::NewChat,
                 session_event::ChatTitle, session_event::ChatPhoto, session_event::ChatLastMessage,
                 session_event::ChatPositionChanged, session_event::ChatDraft, session_event::ChatReadInbox,
                 session_event::ChatReadOutbox, session_event::ChatUnreadMentionCount,
                 session_event::ChatMarkedAsUnread, session_event::ChatNotificationSettingsChanged,
                 session_event::ScopeNotificationSettings, session_event::File, session_event::NewMessage,
                 session_event::MessageSendSucceeded, session_event::MessageSendFailed,
                 session_event::MessageContentChanged, session_event::MessageEdited, session_event::MessagesDeleted,
                 session_event::MessageTextLengthMax, session_event::UnreadChats, session_event::ChatFolders,
                 session_event::TermsOfService, session_event::NotificationGroupChanged,
                 session_event::ActiveNotifications, session_event::NotificationChanged, session_event::Group,
                 session_event::SupergroupMemberCount, session_event::ChatUnreadReactionCount>;

} // namespace corvelle
