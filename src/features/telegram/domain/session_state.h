// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_event.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <variant>
#include <vector>

namespace corvelle {

/// The chats of one list in their order: by (order, chat id), descending, as TDLib sorts them.
class ChatListOrder {
public:
    struct Entry {
        std::int64_t order = 0;
        ChatId chatId = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    int size() const { return static_cast<int>(_entries.size()); }
    bool empty() const { return _entries.empty(); }
    const Entry &at(int row) const { return _entries[static_cast<std::size_t>(row)]; }
    ChatId chatAt(int row) const { return at(row).chatId; }
    const std::vector<Entry> &entries() const { return _entries; }

    /// The row of the entry, or -1 when it is not in the list.
    int indexOf(Entry entry) const;
    /// Puts the entry in its place; returns its row.
    int insert(Entry entry);
    /// Takes the entry at `row` out.
    void erase(int row);
    /// Moves the entry at `row` to where `entry` belongs; returns its new row.
    int move(int row, Entry entry);

private:
    std::vector<Entry> _entries;
};

/// Which members of a chat a change touched.
enum ChatField : std::uint16_t {
    ChatTitleField = 1 << 0,
    ChatPhotoField = 1 << 1,
    ChatLastMessageField = 1 << 2,
    ChatPositionsField = 1 << 3,
    ChatUnreadCountField = 1 << 4,
    ChatUnreadMentionCountField = 1 << 5,
    ChatMarkedAsUnreadField = 1 << 6,
    ChatReadOutboxField = 1 << 7,
    ChatNotificationSettingsField = 1 << 8,
    ChatDraftField = 1 << 9,
    ChatUnreadReactionCountField = 1 << 10,
};

// What one event changed, fine-grained, so that a view applies it without rebuilding.
namespace session_change {

struct Authorization {
    friend bool operator==(const Authorization &, const Authorization &) = default;
};
struct Connection {
    friend bool operator==(const Connection &, const Connection &) = default;
};
struct User {
    UserId userId = 0;
    friend bool operator==(const User &, const User &) = default;
};
/// A basic group or a supergroup changed (its member count, say).
struct Group {
    TelegramGroup::Kind kind = TelegramGroup::Kind::Basic;
    std::int64_t groupId = 0;
    friend bool operator==(const Group &, const Group &) = default;
};
struct ChatAdded {
    ChatId chatId = 0;
    friend bool operator==(const ChatAdded &, const ChatAdded &) = default;
};
/// Members of a chat changed (a ChatField mask).
struct ChatChanged {
    ChatId chatId = 0;
    std::uint16_t fields = 0;
    friend bool operator==(const ChatChanged &, const ChatChanged &) = default;
};
/// A chat entered a list (`from` -1), left it (`to` -1) or moved in it: rows before and after.
struct ChatMoved {
    ChatListRef list;
    ChatId chatId = 0;
    int from = -1;
    int to = -1;
    friend bool operator==(const ChatMoved &, const ChatMoved &) = default;
};
/// The default notification settings of a kind of chat changed: whether its chats are muted may
/// have changed with them.
struct ScopeNotifications {
    NotificationScope scope = NotificationScope::PrivateChats;
    friend bool operator==(const ScopeNotifications &, const ScopeNotifications &) = default;
};
struct File {
    FileId fileId = 0;
    friend bool operator==(const File &, const File &) = default;
};
/// Something happened to a message of the chat: the event as it came.
struct Message {
    ChatId chatId = 0;
    MessageEvent event;
    friend bool operator==(const Message &, const Message &) = default;
};

/// The active notifications changed: the event as it came.
struct Notifications {
    NotificationEvent event;
    friend bool operator==(const Notifications &, const Notifications &) = default;
};

/// The count of unread chats of a list changed.
struct UnreadChatCount {
    ChatListRef list;
    friend bool operator==(const UnreadChatCount &, const UnreadChatCount &) = default;
};

/// The user's chat folders changed.
struct ChatFolders {
    friend bool operator==(const ChatFolders &, const ChatFolders &) = default;
};

/// Terms of service came to be accepted.
struct TermsOfService {
    friend bool operator==(const TermsOfService &, const TermsOfService &) = default;
};

} // namespace session_change

using SessionChange =
    std::variant<session_change::Authorization, session_change::Connection, session_change::User,
                 session_change::ChatAdded, session_change::ChatChanged, session_change::ChatMoved,
                 session_change::ScopeNotifications, session_change::File, session_change::Message,
                 session_change::UnreadChatCount, session_change::ChatFolders, session_change::TermsOfService,
                 session_change::Notifications, session_change::Group>;

/// Everything the session knows: the state TDLib's updates have built so far.
struct SessionState {
    AuthorizationDetails authorization;
    ConnectionState connection = ConnectionState::Unknown;
    /// Whether TDLib has reported a connection state yet.
    bool connectionKnown = false;
    std::unordered_map<UserId, TelegramUser> users;
    std::unordered_map<std::int64_t, TelegramGroup> basicGroups;
    std::unordered_map<std::int64_t, TelegramGroup> supergroups;
    std::unordered_map<ChatId, TelegramChatInfo> chats;
    std::map<ChatListRef, ChatListOrder> lists;
    std::unordered_map<FileId, TelegramFile> files;
    /// The unread chats of each list that TDLib has counted (it counts only with its message
    /// database on).
    std::map<ChatListRef, UnreadChatCount> unreadChatCounts;
    /// The user's chat folders, in the user's order; none until TDLib has listed them.
    std::vector<ChatFolder> chatFolders;
    /// Where the main list stands among the folders, as the user placed it.
    std::int32_t mainChatListPosition = 0;
    /// The mute time of each NotificationScope's default settings.
    std::array<std::int32_t, 3> scopeMuteFor{};
    /// The longest text a message may carry, in UTF-16 code units: TDLib's option, and its
    /// documented default until the option comes.
    int messageTextLengthMax = 4096;
    /// The latest terms of service that Telegram asked the user to accept, if any.
    std::optional<PendingTermsOfService> termsOfService;

    const TelegramChatInfo *chat(ChatId id) const;
    const TelegramUser *user(UserId id) const;
    /// The basic group or the supergroup that a group chat or a channel is, or nullptr for
    /// another kind of chat or one whose group TDLib has not described.
    const TelegramGroup *groupOf(const TelegramChatInfo &chat) const;
    const TelegramFile *file(FileId id) const;
    /// The list, or an empty one when no chat is in it.
    const ChatListOrder &list(const ChatListRef &ref) const;
    /// The list's unread chats; all zero until TDLib has counted them.
    UnreadChatCount unreadChats(const ChatListRef &ref) const;

    /// Whether the chat's notifications are off: its own mute time, or its kind's default.
    bool isMuted(const TelegramChatInfo &chat) const;
};

/// The notification defaults that a kind of chat follows.
NotificationScope notificationScopeOf(ChatKind kind);

/// Folds one event into the state, in the order TDLib sent it, and appends what changed to
/// `changes`: a chat's moves in its lists come before the changes of its members, so that a
/// reader that applies the moves first finds the chat in its new row. An event about a chat that TDLib has not introduced is dropped (TDLib introduces
/// every chat before naming it); nothing here raises for what an event holds.
void applySessionEvent(SessionState &state, SessionEvent event, std::vector<SessionChange> &changes);

} // namespace corvelle
