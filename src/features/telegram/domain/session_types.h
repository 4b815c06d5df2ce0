// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/authorization_details.h"
#include "features/telegram/domain/connection_state.h"
#include "features/telegram/domain/message_content.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The program's own values for what a signed-in session holds: users, chats, their places in the
// chat lists, messages and files. The telegram layer's data side reads them from TDLib; nothing
// here knows TDLib's names.

namespace corvelle {

using ChatId = std::int64_t;
using UserId = std::int64_t;
using MessageId = std::int64_t;
using FileId = std::int32_t;

enum class ChatListKind : std::uint8_t { Main, Archive, Folder };

/// One chat list: the main list, the archive, or a folder by its id.
struct ChatListRef {
    ChatListKind kind = ChatListKind::Main;
    std::int32_t folderId = 0;

    static constexpr ChatListRef main() { return {}; }
    static constexpr ChatListRef archive() { return {ChatListKind::Archive, 0}; }
    static constexpr ChatListRef folder(std::int32_t id) { return {ChatListKind::Folder, id}; }

    friend auto operator<=>(const ChatListRef &, const ChatListRef &) = default;
};

/// A chat's place in one list. Lists are sorted by (order, chat id), descending; a chat with
/// order 0 is not in the list.
struct ChatPosition {
    ChatListRef list;
    std::int64_t order = 0;
    bool isPinned = false;

    friend bool operator==(const ChatPosition &, const ChatPosition &) = default;
};

/// One of the user's chat folders: its list is ChatListRef::folder(id).
struct ChatFolder {
    std::int32_t id = 0;
    /// Its name as plain text (custom emoji in it show as their stand-in characters).
    std::string name;

    friend bool operator==(const ChatFolder &, const ChatFolder &) = default;
};

/// How many chats of one list are unread, as TDLib counts them (over the whole list, loaded or
/// not).
struct UnreadChatCount {
    /// About how many chats the list holds.
    std::int32_t totalCount = 0;
    /// Chats with unread messages or marked as unread.
    std::int32_t unreadCount = 0;
    std::int32_t unreadUnmutedCount = 0;
    std::int32_t markedAsUnreadCount = 0;
    std::int32_t markedAsUnreadUnmutedCount = 0;

    friend bool operator==(const UnreadChatCount &, const UnreadChatCount &) = default;
};

enum class ChatKind : std::uint8_t { Private, Secret, BasicGroup, Supergroup, Channel };

/// Who sent a message: a user, or a chat (a channel posting, an anonymous administrator).
struct MessageSender {
    enum class Kind : std::uint8_t { None, User, Chat };
    Kind kind = Kind::None;
    std::int64_t id = 0;

    friend bool operator==(const MessageSender &, const MessageSender &) = default;
};

/// A tiny blurred JPEG that stands in for a photo until the photo itself is downloaded.
struct Minithumbnail {
    int width = 0;
    int height = 0;
    std::string jpeg;

    friend bool operator==(const Minithumbnail &, const Minithumbnail &) = default;
};

/// A chat's or a user's photo: the file of its small size, and its minithumbnail when TDLib gave
/// one.
struct ProfilePhoto {
    FileId smallFileId = 0;
    std::optional<Minithumbnail> minithumbnail;

    friend bool operator==(const ProfilePhoto &, const ProfilePhoto &) = default;
};

/// Where a forwarded message first came from.
struct ForwardOrigin {
    enum class Kind : std::uint8_t { User, HiddenUser, Chat, Channel };
    Kind kind = Kind::User;
    /// The user, the chat or the channel it came from; 0 for a hidden user.
    std::int64_t id = 0;
    /// A hidden user's name as they chose to show it, or an author's signature.
    std::string name;
    friend bool operator==(const ForwardOrigin &, const ForwardOrigin &) = default;
};

/// The message that a reply answers: in this chat, unless `chatId` names another.
struct ReplyTo {
    ChatId chatId = 0;
    MessageId messageId = 0;
    /// The part of it that the reply quotes; empty when it quotes nothing.
    std::string quote;
    friend bool operator==(const ReplyTo &, const ReplyTo &) = default;
};

/// Where an outgoing message stands on its way to Telegram. All but `kind` are for a Failed
/// message only.
struct SendingState {
    enum class Kind : std::uint8_t { Sent, Pending, Failed };
    Kind kind = Kind::Sent;
    /// Why it failed, as TDLib said it; 0 and empty when TDLib did not say.
    int errorCode = 0;
    std::string errorMessage;
    /// Whether resending it may succeed.
    bool canRetry = false;
    /// Why it failed, as the program tells failures apart (read from the code and message).
    TelegramRejection rejection = TelegramRejection::Other;
    /// The seconds that the error itself names (a slow mode's or a flood wait's); 0 otherwise.
    std::int64_t rejectionSeconds = 0;
    /// A resend can succeed only from another sender, with another quote of the replied
    /// message, or without the reply (which a resend drops by itself).
    bool needAnotherSender = false;
    bool needAnotherReplyQuote = false;
    bool needDropReply = false;
    /// The Telegram Stars that each message to this chat now costs; 0 when it costs none.
    std::int64_t requiredPaidStarCount = 0;
    /// The seconds that were left, when TDLib reported the state, before a resend may succeed.
    double retryAfterSeconds = 0;

    /// Whether resending the message as it is may succeed: TDLib allows it, and it needs nothing
    /// that a plain resend does not give (another sender, another quote, a payment).
    bool canResendAsIs() const
    {
        return kind == Kind::Failed && canRetry && !needAnotherSender && !needAnotherReplyQuote
            && requiredPaidStarCount == 0;
    }
    friend bool operator==(const SendingState &, const SendingState &) = default;
};

struct TelegramMessage {
    MessageId id = 0;
    ChatId chatId = 0;
    MessageSender sender;
    bool isOutgoing = false;
    /// Seconds since the epoch.
    std::int64_t date = 0;
    std::int64_t editDate = 0;
    MessageContent content;
    SendingState sendingState;
    std::optional<ReplyTo> replyTo;
    std::optional<ForwardOrigin> forwardOrigin;
    friend bool operator==(const TelegramMessage &, const TelegramMessage &) = default;
};

/// A chat's own notification settings, each the default of its kind of chat (useDefault...) or
/// the chat's own. The program changes only the mute time, and sends the rest back as TDLib gave
/// them, so that a change of the mute leaves the sound, the previews and the rest as they were.
struct ChatNotificationSettings {
    bool useDefaultMuteFor = true;
    /// Seconds left until the chat is unmuted; 0 when not muted.
    std::int32_t muteFor = 0;
    bool useDefaultSound = true;
    /// The sound's id; 0 for none.
    std::int64_t soundId = 0;
    bool useDefaultShowPreview = true;
    bool showPreview = false;
    bool useDefaultMuteStories = true;
    bool muteStories = false;
    bool useDefaultStorySound = true;
    std::int64_t storySoundId = 0;
    bool useDefaultShowStoryPoster = true;
    bool showStoryPoster = false;
    bool useDefaultDisablePinnedMessageNotifications = true;
    bool disablePinnedMessageNotifications = false;
    bool useDefaultDisableMentionNotifications = true;
    bool disableMentionNotifications = false;

    friend bool operator==(const ChatNotificationSettings &, const ChatNotificationSettings &) = default;
};

/// The default notification settings that a kind of chat follows.
enum class NotificationScope : std::uint8_t { PrivateChats, GroupChats, ChannelChats };

/// The message a draft answers, and the part of it quoted (empty when none).
struct DraftReply {
    MessageId messageId = 0;
    std::string quote;
    std::int32_t quotePosition = 0;
    friend bool operator==(const DraftReply &, const DraftReply &) = default;
};

struct DraftMessage {
    std::string text;
    std::int64_t date = 0;
    std::optional<DraftReply> reply;

    friend bool operator==(const DraftMessage &, const DraftMessage &) = default;
};

struct TelegramUser {
    UserId id = 0;
    std::string firstName;
    std::string lastName;
    std::optional<ProfilePhoto> photo;
    bool isBot = false;

    friend bool operator==(const TelegramUser &, const TelegramUser &) = default;
};

/// Where the signed-in user stands in a group or a channel.
enum class MemberStatus : std::uint8_t {
    Unknown, ///< TDLib did not say
    Creator,
    Administrator,
    Member, ///< a member, with no more rights than the group gives (or fewer, when restricted)
    Left,   ///< not a member: a public group or channel the user can join
    Banned, ///< not a member, and barred from joining
};

/// A basic group or a supergroup (a channel is a supergroup too), as far as the program follows
/// it: how many belong to it, and where the user stands in it.
struct TelegramGroup {
    enum class Kind : std::uint8_t { Basic, Supergroup };
    Kind kind = Kind::Basic;
    std::int64_t id = 0;
    /// Its members, or a channel's subscribers; 0 while unknown.
    std::int32_t memberCount = 0;
    bool isChannel = false;
    MemberStatus status = MemberStatus::Unknown;
    /// Whether the user may post in it as a channel's administrator (a creator always may).
    bool canPostMessages = false;

    /// Whether the user belongs to it.
    bool isMember() const
    {
        return status == MemberStatus::Creator || status == MemberStatus::Administrator
            || status == MemberStatus::Member;
    }

    friend bool operator==(const TelegramGroup &, const TelegramGroup &) = default;
};

struct TelegramChatInfo {
    ChatId id = 0;
    ChatKind kind = ChatKind::Private;
    /// What the chat is with: the user of a private or secret chat, or the basic group or the
    /// supergroup (a channel's too) by its TelegramGroup id; 0 when TDLib did not say.
    std::int64_t peerId = 0;
    std::string title;
    std::optional<ProfilePhoto> photo;
    std::optional<TelegramMessage> lastMessage;
    /// Its places in the lists it belongs to, never with order 0.
    std::vector<ChatPosition> positions;
    std::int32_t unreadCount = 0;
    std::int32_t unreadMentionCount = 0;
    /// The user's messages with reactions that the user has not seen.
    std::int32_t unreadReactionCount = 0;
    bool isMarkedAsUnread = false;
    MessageId lastReadInboxMessageId = 0;
    MessageId lastReadOutboxMessageId = 0;
    ChatNotificationSettings notificationSettings;
    std::optional<DraftMessage> draft;

    /// The position in `list`, if the chat is in it.
    const ChatPosition *positionIn(const ChatListRef &list) const;

    friend bool operator==(const TelegramChatInfo &, const TelegramChatInfo &) = default;
};

/// Terms of service that Telegram asks the signed-in user to accept ("updateTermsOfService").
struct PendingTermsOfService {
    std::string id;
    std::string text;
    std::int32_t minUserAge = 0;
    /// Whether they must be shown at once, in a window of their own.
    bool showPopup = false;
    friend bool operator==(const PendingTermsOfService &, const PendingTermsOfService &) = default;
};

/// A file as far as the program follows it: where it lies on disk once downloaded.
struct TelegramFile {
    FileId id = 0;
    std::int64_t size = 0;
    std::string localPath;
    bool isDownloadingActive = false;
    bool isDownloadingCompleted = false;

    friend bool operator==(const TelegramFile &, const TelegramFile &) = default;
};

} // namespace corvelle
