// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_types.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvelle {

// The requests that the program sends TDLib, as values. Each says what its answer is and how long
// it waits for it; the data side (tdlib_requests.h) is the one place that writes them in TDLib's
// terms and reads their answers. A new request is a type here (with its Answer and its
// kAnswerTimeout), a line in TelegramRequest and TelegramAnswer, and its writing and reading
// there.

/// How long a request waits for its answer before it fails with a time-out, or that it has no
/// deadline and waits until TDLib answers or closes.
class AnswerTimeout {
public:
    static constexpr AnswerTimeout after(std::chrono::milliseconds wait) { return AnswerTimeout(wait); }
    static constexpr AnswerTimeout noDeadline() { return AnswerTimeout(std::nullopt); }

    /// How long the request waits; nothing when it has no deadline.
    constexpr std::optional<std::chrono::milliseconds> wait() const { return _wait; }

    friend constexpr bool operator==(const AnswerTimeout &, const AnswerTimeout &) = default;

private:
    constexpr explicit AnswerTimeout(std::optional<std::chrono::milliseconds> wait)
        : _wait(wait)
    {
    }

    std::optional<std::chrono::milliseconds> _wait;
};

/// What became of a request to load more chats of a list.
enum class ChatsLoaded {
    /// More chats came (through the session's updates); there may be more still.
    Some,
    /// Every chat of the list is loaded already.
    All,
};

/// The answer of a request that only says TDLib took it.
struct Accepted {
    friend bool operator==(const Accepted &, const Accepted &) = default;
};

/// Messages in answer to a request, newest first where the request says so.
struct MessageList {
    std::vector<TelegramMessage> messages;
    friend bool operator==(const MessageList &, const MessageList &) = default;
};

/// Chats in answer to a search, best match first. TDLib has introduced each of them to the
/// session before it answers.
struct ChatIdList {
    /// How many chats TDLib counts in all.
    int totalCount = 0;
    std::vector<ChatId> chatIds;
    friend bool operator==(const ChatIdList &, const ChatIdList &) = default;
};

/// Messages found by a search across chats, newest first, and where the next page starts.
struct FoundMessages {
    /// About how many messages match in all; TDLib's estimate.
    int totalCount = 0;
    std::vector<TelegramMessage> messages;
    /// What to ask the next page with; empty when there are no more.
    std::string nextOffset;
    friend bool operator==(const FoundMessages &, const FoundMessages &) = default;
};

/// A proxy server that TDLib reaches Telegram through, as the user typed it.
struct ProxySettings {
    enum class Kind { Socks5, Http, Mtproto };
    std::string server;
    int port = 0;
    Kind kind = Kind::Socks5;
    /// SOCKS5 and HTTP: the login, empty when the proxy asks for none.
    std::string username;
    std::string password;
    /// HTTP: the proxy only carries HTTP requests (no CONNECT).
    bool httpOnly = false;
    /// MTProto: the proxy's secret, in hex or base64 as its owner gave it.
    std::string secret;
    friend bool operator==(const ProxySettings &, const ProxySettings &) = default;
};

/// A proxy that TDLib keeps, under its id.
struct AddedProxy {
    int id = 0;
    /// When TDLib last used it (Unix time), 0 if never.
    std::int64_t lastUsedDate = 0;
    bool isEnabled = false;
    ProxySettings settings;
    friend bool operator==(const AddedProxy &, const AddedProxy &) = default;
};

/// The proxies that TDLib keeps, in its order.
struct ProxyList {
    std::vector<AddedProxy> proxies;
    friend bool operator==(const ProxyList &, const ProxyList &) = default;
};

/// How long a proxy took to answer, in seconds.
struct ProxyPing {
    double seconds = 0;
    friend bool operator==(const ProxyPing &, const ProxyPing &) = default;
};

/// What the program reads of a supergroup's or a channel's full information.
struct SupergroupDetails {
    /// Its members, or a channel's subscribers; 0 when TDLib does not know.
    std::int32_t memberCount = 0;
    friend bool operator==(const SupergroupDetails &, const SupergroupDetails &) = default;
};

namespace telegram_request {

// Each request declares how long it waits for its answer, as `kAnswerTimeout`, beside its Answer.

/// What most requests wait: TDLib answers them from what it holds, or soon after asking Telegram.
inline constexpr AnswerTimeout kUsualTimeout = AnswerTimeout::after(std::chrono::seconds(10));
/// What the sign-in's requests wait: TDLib answers them only once it has reached Telegram.
inline constexpr AnswerTimeout kSignInTimeout = AnswerTimeout::after(std::chrono::minutes(10));
/// What a request waits that TDLib keeps until it can answer: one that needs Telegram, which
/// TDLib holds while the network is away and sends once it is back, or one that TDLib always
/// answers and that must not be sent twice. No clock declares it failed; it ends with TDLib's
/// answer, or with the client's close.
inline constexpr AnswerTimeout kUntilAnswered = AnswerTimeout::noDeadline();

/// Loads up to `limit` more chats of a list; they arrive as the session's chat updates before
/// the answer. TDLib answers once Telegram has sent them, which waits for the network.
struct LoadChats {
    ChatListRef list;
    int limit = 100;
    using Answer = ChatsLoaded;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};

/// Up to `limit` of the chats that TDLib knows whose title or username matches `query`, found
/// without asking the server (the main list's chats first).
struct SearchChats {
    std::string query;
    int limit = 50;
    using Answer = ChatIdList;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Up to `limit` chats whose title or username matches `query`, as the server finds them; TDLib
/// answers once the network lets it ask.
struct SearchChatsOnServer {
    std::string query;
    int limit = 50;
    using Answer = ChatIdList;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};
/// The public chats (channels, supergroups, bots and other public users) whose username or title
/// matches `query`, as the server finds them: a handful, without the user's contacts and the
/// chats of the user's lists. TDLib introduces each chat before it answers, and answers nothing
/// for a query shorter than a username's shortest.
struct SearchPublicChats {
    std::string query;
    using Answer = ChatIdList;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};
/// The public chat whose username is `username` (without the "@"): one chat, or none when no
/// chat has that username (TDLib's refusal of an unknown or malformed username is that answer).
struct SearchPublicChat {
    std::string username;
    using Answer = ChatIdList;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};

/// Up to `limit` messages of every chat (secret chats aside) whose text or caption matches
/// `query`, newest first, from `offset`: empty for the first page, then the answer's nextOffset.
/// TDLib may give fewer than asked even when more follow.
struct SearchMessages {
    std::string query;
    std::string offset;
    int limit = 50;
    using Answer = FoundMessages;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};

/// Starts downloading a file; its progress and its place on disk arrive as file updates.
struct DownloadFile {
    FileId fileId = 0;
    /// 1 to 32: a higher one is downloaded first.
    int priority = 1;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};

// A conversation.

/// Up to `limit` messages of a chat, newest first, from `fromMessageId` (0: the newest) back;
/// with `offset` -n, the n newer ones first. TDLib may give fewer than asked (often one at first,
/// from what it holds): ask again from the oldest received until enough are there; none means
/// the history's beginning. What TDLib does not hold it asks Telegram for, and it keeps the
/// request until the network is back.
struct GetChatHistory {
    ChatId chatId = 0;
    MessageId fromMessageId = 0;
    int offset = 0;
    int limit = 50;
    using Answer = MessageList;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};
/// A supergroup's or a channel's full information, for its member count, which the session's
/// updates of the supergroup often leave unknown. TDLib answers from what it has held for up to a
/// minute, or asks Telegram.
struct GetSupergroupFullInfo {
    std::int64_t supergroupId = 0;
    using Answer = SupergroupDetails;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Tells TDLib that the chat is on screen (it then sends its messages' updates) and that it is
/// no longer.
struct OpenChat {
    ChatId chatId = 0;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
struct CloseChat {
    ChatId chatId = 0;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Reports messages as seen on screen, which marks them read (and every earlier one of the
/// chat with them).
struct ViewMessages {
    ChatId chatId = 0;
    std::vector<MessageId> messageIds;
    /// Seen in the chat list rather than in the open chat: the user asked for the chat to be
    /// read without opening it, and TDLib reads them though the chat is closed.
    bool fromChatList = false;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Sends a text; the answer is the message under its temporary id, pending, and what becomes of
/// it arrives in the session. TDLib always answers, and a text sent again after a time-out would
/// go twice: it waits for the answer.
struct SendMessage {
    ChatId chatId = 0;
    std::string text;
    using Answer = TelegramMessage;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};
/// Makes the user a member of a public group or channel. TDLib answers once the server has
/// taken it, and the chat's group then reports the user as a member. It waits for the network,
/// so it waits for the answer.
struct JoinChat {
    ChatId chatId = 0;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};
/// Starts a bot: sends /start to `botUserId` in `chatId` (the private chat with the bot) with the
/// hidden deep-link `parameter`. The answer is the message sent, pending; like a sent text, it
/// must not go twice, so it waits for the answer.
struct SendBotStartMessage {
    UserId botUserId = 0;
    ChatId chatId = 0;
    std::string parameter;
    using Answer = TelegramMessage;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};
/// Sends failed messages again; the answer is them, pending again, under new temporary ids.
struct ResendMessages {
    ChatId chatId = 0;
    std::vector<MessageId> messageIds;
    using Answer = MessageList;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Deletes messages, for everyone where `revoke` is set and Telegram allows it.
struct DeleteMessages {
    ChatId chatId = 0;
    std::vector<MessageId> messageIds;
    bool revoke = true;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Keeps `text` as the chat's draft, answering `reply` when set; an empty text removes the
/// draft.
struct SetChatDraft {
    ChatId chatId = 0;
    std::string text;
    std::optional<DraftReply> reply;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// The message that a message of the chat replies to; one that TDLib does not hold it asks
/// Telegram for, once the network is there.
struct GetRepliedMessage {
    ChatId chatId = 0;
    MessageId messageId = 0;
    using Answer = TelegramMessage;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};

// A chat's place and state in the chat lists. What each changes comes back as the session's
// updates of the chat, which the lists show; the answer only says TDLib took it.

/// Mutes the chat for `settings.muteFor` seconds (0 unmutes it), with the settings' other values
/// as the chat has them.
struct SetChatNotificationSettings {
    ChatId chatId = 0;
    ChatNotificationSettings settings;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Pins the chat at the top of `list`, or unpins it. TDLib refuses a pin past its limit of
/// pinned chats in that list.
struct ToggleChatIsPinned {
    ChatListRef list;
    ChatId chatId = 0;
    bool isPinned = false;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Moves the chat to the main list or to the archive (a folder's chats are the folder's own
/// choice, not this request's).
struct AddChatToList {
    ChatId chatId = 0;
    ChatListRef list;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Marks every mention of the user in the chat as read.
struct ReadAllChatMentions {
    ChatId chatId = 0;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Marks every reaction to the user's messages in the chat as seen.
struct ReadAllChatReactions {
    ChatId chatId = 0;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Marks the chat as unread (a dot in the list), or takes the mark away.
struct ToggleChatIsMarkedAsUnread {
    ChatId chatId = 0;
    bool isMarkedAsUnread = false;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Reads every chat of a list: their messages, mentions and reactions, and their unread marks.
/// TDLib goes through the whole list, which for a long one takes a while: it has no deadline.
struct ReadChatList {
    ChatListRef list;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};
/// Deletes the chat's history for the user (for the other side too where `revoke` is set), and
/// with `removeFromChatList` the chat from the lists. TDLib answers once Telegram has done it,
/// which waits for the network; sent again it would do nothing more: it has no deadline.
struct DeleteChatHistory {
    ChatId chatId = 0;
    bool removeFromChatList = false;
    bool revoke = false;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};
/// Leaves a group or a channel; the chat then leaves the lists. TDLib answers once Telegram has
/// done it, which waits for the network.
struct LeaveChat {
    ChatId chatId = 0;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUntilAnswered;
};

// Signing in. Each is accepted or rejected by TDLib (a wrong code, say), so that the screen can
// say why; what follows an accepted one arrives as the session's authorization state. TDLib
// answers only once it has reached Telegram, which without a network can take any time: the
// wait is long (kSignInTimeout). The texts go to TDLib as they are given.

struct SetPhoneNumber {
    std::string phoneNumber;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
struct CheckCode {
    std::string code;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
struct CheckPassword {
    std::string password;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
struct SetEmailAddress {
    std::string emailAddress;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
struct CheckEmailCode {
    std::string code;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
/// A new account's name, which also accepts the terms of service.
struct RegisterUser {
    std::string firstName;
    std::string lastName;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
/// Asks to sign in by scanning a QR code with a phone that is signed in already.
struct RequestQrCode {
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
/// Asks for the login code again, the next way that TDLib offers, because the user asked.
struct ResendCode {
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
/// Resets the email address that the sign-in code went to, so that the code goes to the phone
/// instead; while a reset is pending, asks whether it can happen at once.
struct ResetEmailAddress {
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
/// Asks for a code, sent to the recovery email address, that replaces the password.
struct RequestPasswordRecovery {
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};
/// Signs in with the recovery code, setting a new password (and hint) in place of the lost one.
struct RecoverPassword {
    std::string recoveryCode;
    std::string newPassword;
    std::string newHint;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kSignInTimeout;
};

/// Accepts the terms of service that "updateTermsOfService" brought.
struct AcceptTermsOfService {
    std::string termsOfServiceId;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Tells Telegram whether the user is here: online while the program's window is active, so that
/// contacts see it and the phone is spared what the user reads here. TDLib takes it at once and
/// tells Telegram when it can.
struct SetOnline {
    bool online = false;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Signs out of Telegram on this computer: TDLib deletes what it keeps of the account, then
/// closes the client ("authorizationStateLoggingOut", then "Closing" and "Closed").
struct LogOut {
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};

// Proxies. TDLib takes these before signing in, and keeps its proxies across runs.

/// Adds a proxy, and makes it the one in use where `enable` is set.
struct AddProxy {
    ProxySettings proxy;
    bool enable = false;
    using Answer = AddedProxy;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Makes the proxy the one in use; only one is at a time.
struct EnableProxy {
    int proxyId = 0;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Connects without a proxy.
struct DisableProxy {
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
struct RemoveProxy {
    int proxyId = 0;
    using Answer = Accepted;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
struct GetProxies {
    using Answer = ProxyList;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};
/// Measures how long the proxy takes to reach Telegram; fails with TDLib's reason when it does
/// not.
struct PingProxy {
    ProxySettings proxy;
    using Answer = ProxyPing;
    static constexpr AnswerTimeout kAnswerTimeout = kUsualTimeout;
};

} // namespace telegram_request

using TelegramRequest =
    std::variant<telegram_request::LoadChats, telegram_request::DownloadFile, telegram_request::SetPhoneNumber,
                 telegram_request::CheckCode, telegram_request::CheckPassword, telegram_request::SetEmailAddress,
                 telegram_request::CheckEmailCode, telegram_request::RegisterUser, telegram_request::RequestQrCode,
                 telegram_request::ResendCode, telegram_request::ResetEmailAddress,
                 telegram_request::RequestPasswordRecovery, telegram_request::RecoverPassword,
                 telegram_request::GetChatHistory, telegram_request::OpenChat, telegram_request::CloseChat,
                 telegram_request::ViewMessages, telegram_request::SendMessage, telegram_request::ResendMessages,
                 telegram_request::DeleteMessages, telegram_request::SetChatDraft, telegram_request::GetRepliedMessage,
                 telegram_request::SearchChats, telegram_request::SearchChatsOnServer, telegram_request::SearchMessages,
                 telegram_request::LogOut, telegram_request::AcceptTermsOfService, telegram_request::SetOnline,
                 telegram_request::AddProxy, telegram_request::EnableProxy, telegram_request::DisableProxy,
                 telegram_request::RemoveProxy, telegram_request::GetProxies, telegram_request::PingProxy,
                 telegram_request::GetSupergroupFullInfo, telegram_request::SetChatNotificationSettings,
                 telegram_request::ToggleChatIsPinned, telegram_request::AddChatToList,
                 telegram_request::ReadAllChatMentions, telegram_request::ReadAllChatReactions,
                 telegram_request::ToggleChatIsMarkedAsUnread, telegram_request::ReadChatList,
                 telegram_request::DeleteChatHistory, telegram_request::LeaveChat, telegram_request::SearchPublicChats,
                 telegram_request::SearchPublicChat, telegram_request::JoinChat, telegram_request::SendBotStartMessage>;
using TelegramAnswer = std::variant<Accepted, ChatsLoaded, MessageList, TelegramMessage, ChatIdList, FoundMessages,
                                    AddedProxy, ProxyList, ProxyPing, SupergroupDetails>;

} // namespace corvelle
