// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_session_decode.h"

#include "features/telegram/data/tdlib_message_content.h"
#include "features/telegram/data/tdlib_authorization.h"
#include "features/telegram/data/tdlib_errors.h"
#include "features/telegram/data/lenient_json.h"
#include "features/telegram/data/tdlib_log.h"
#include "features/telegram/data/tdlib_notification_decode.h"
#include "features/telegram/data/tdlib_sending_state.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace corvelle {

namespace {

std::int64_t int64Or0(const Json *object, const char *key)
{
    return int64MemberAt(object, key).value_or(0);
}

/// A 32-bit count or id; 0 when missing or out of range.
std::int32_t int32At(const Json *object, const char *key)
{
    const auto value = int64MemberAt(object, key);
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(*value);
}

std::string_view typeOf(const Json *object)
{
    const std::string *type = stringMemberAt(object, "@type");
    return type ? std::string_view(*type) : std::string_view();
}

std::optional<ChatListRef> chatListOf(const Json *list)
{
    const std::string_view type = typeOf(list);
    if (type == "chatListMain")
        return ChatListRef::main();
    if (type == "chatListArchive")
        return ChatListRef::archive();
    if (type == "chatListFolder")
        return ChatListRef::folder(int32At(list, "chat_folder_id"));
    return std::nullopt;
}

std::optional<ChatPosition> positionOf(const Json *position)
{
    const auto list = chatListOf(objectAt(position, "list"));
    if (!list)
        return std::nullopt;
    return ChatPosition{*list, int64Or0(position, "order"), boolAt(position, "is_pinned")};
}

/// The positions of a list; nothing when `positions` is not a list, since the positions replace
/// all that the chat had and a malformed update must not take it out of its lists.
std::optional<std::vector<ChatPosition>> positionsOf(const Json *positions)
{
    if (!positions || !positions->is_array())
        return std::nullopt;
    std::vector<ChatPosition> read;
    read.reserve(positions->size());
    for (const Json &position : *positions)
        if (const auto decoded = positionOf(&position))
            read.push_back(*decoded);
    return read;
}

std::optional<Minithumbnail> minithumbnailOf(const Json *thumbnail)
{
    const std::string *data = stringMemberAt(thumbnail, "data");
    if (!data || data->empty())
        return std::nullopt;
    // TDLib writes bytes as base64.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(data->data(), qsizetype(data->size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return Minithumbnail{int32At(thumbnail, "width"), int32At(thumbnail, "height"), decoded.decoded.toStdString()};
}

/// A chatPhotoInfo or a profilePhoto: both have "small" and "minithumbnail".
std::optional<ProfilePhoto> photoOf(const Json *photo)
{
    if (!photo || !photo->is_object())
        return std::nullopt;
    return ProfilePhoto{int32At(objectAt(photo, "small"), "id"), minithumbnailOf(objectAt(photo, "minithumbnail"))};
}

MessageSender senderOf(const Json *sender)
{
    const std::string_view type = typeOf(sender);
    if (type == "messageSenderUser")
        return {MessageSender::Kind::User, int64Or0(sender, "user_id")};
    if (type == "messageSenderChat")
        return {MessageSender::Kind::Chat, int64Or0(sender, "chat_id")};
    return {};
}

/// A reply to a message (a reply to a story is not shown as one).
std::optional<ReplyTo> replyToOf(const Json *reply)
{
    if (typeOf(reply) != "messageReplyToMessage")
        return std::nullopt;
    return ReplyTo{int64Or0(reply, "chat_id"), int64Or0(reply, "message_id"),
                   stringAt(objectAt(objectAt(reply, "quote"), "text"), "text")};
}

std::optional<ForwardOrigin> forwardOriginOf(const Json *origin)
{
    const std::string_view type = typeOf(origin);
    if (type == "messageOriginUser")
        return ForwardOrigin{ForwardOrigin::Kind::User, int64Or0(origin, "sender_user_id"), {}};
    if (type == "messageOriginHiddenUser")
        return ForwardOrigin{ForwardOrigin::Kind::HiddenUser, 0, stringAt(origin, "sender_name")};
    if (type == "messageOriginChat")
        return ForwardOrigin{ForwardOrigin::Kind::Chat, int64Or0(origin, "sender_chat_id"),
                             stringAt(origin, "author_signature")};
    if (type == "messageOriginChannel")
        return ForwardOrigin{ForwardOrigin::Kind::Channel, int64Or0(origin, "chat_id"),
                             stringAt(origin, "author_signature")};
    return std::nullopt;
}

ChatKind chatKindOf(const Json *type)
{
    const std::string_view name = typeOf(type);
    if (name == "chatTypeBasicGroup")
        return ChatKind::BasicGroup;
    if (name == "chatTypeSupergroup")
        return boolAt(type, "is_channel") ? ChatKind::Channel : ChatKind::Supergroup;
    if (name == "chatTypeSecret")
        return ChatKind::Secret;
    return ChatKind::Private;
}

/// The user, the basic group or the supergroup that a chat's type names.
std::int64_t peerIdOf(const Json *type)
{
    const std::string_view name = typeOf(type);
    if (name == "chatTypeBasicGroup")
        return int64Or0(type, "basic_group_id");
    if (name == "chatTypeSupergroup")
        return int64Or0(type, "supergroup_id");
    return int64Or0(type, "user_id");
}

ChatNotificationSettings notificationSettingsOf(const Json *settings)
{
    if (!settings || !settings->is_object())
        return {};
    // A "use the default" that TDLib did not give reads as true: the chat then keeps following
    // its kind's setting when the program sends the settings back.
    const auto useDefault = [settings](const char *key) {
        const Json *member = memberAt(settings, key);
        return !member || !member->is_boolean() || member->get<bool>();
    };
    ChatNotificationSettings read;
    read.useDefaultMuteFor = useDefault("use_default_mute_for");
    read.muteFor = int32At(settings, "mute_for");
    read.useDefaultSound = useDefault("use_default_sound");
    read.soundId = int64Or0(settings, "sound_id");
    read.useDefaultShowPreview = useDefault("use_default_show_preview");
    read.showPreview = boolAt(settings, "show_preview");
    read.useDefaultMuteStories = useDefault("use_default_mute_stories");
    read.muteStories = boolAt(settings, "mute_stories");
    read.useDefaultStorySound = useDefault("use_default_story_sound");
    read.storySoundId = int64Or0(settings, "story_sound_id");
    read.useDefaultShowStoryPoster = useDefault("use_default_show_story_poster");
    read.showStoryPoster = boolAt(settings, "show_story_poster");
    read.useDefaultDisablePinnedMessageNotifications = useDefault("use_default_disable_pinned_message_notifications");
    read.disablePinnedMessageNotifications = boolAt(settings, "disable_pinned_message_notifications");
    read.useDefaultDisableMentionNotifications = useDefault("use_default_disable_mention_notifications");
    read.disableMentionNotifications = boolAt(settings, "disable_mention_notifications");
    return read;
}

std::optional<DraftMessage> draftOf(const Json *draft)
{
    if (!draft || !draft->is_object())
        return std::nullopt;
    // draftMessageContentText; a voice or video note draft has no text.
    const Json *content = objectAt(draft, "content");
    DraftMessage read{stringAt(objectAt(content, "text"), "text"), int64Or0(draft, "date"), std::nullopt};
    // inputMessageReplyToMessage; a reply to a story is not kept.
    const Json *reply = objectAt(draft, "reply_to");
    if (const MessageId replied = int64Or0(reply, "message_id"); replied != 0) {
        const Json *quote = objectAt(reply, "quote");
        read.reply = DraftReply{replied, stringAt(objectAt(quote, "text"), "text"), int32At(quote, "position")};
    }
    return read;
}

/// An update about one chat, read by `read` from its id and the update; nothing without a
/// "chat_id".
template<typename Read>
std::optional<SessionEvent> aboutChat(const JsonObject &update, Read read)
{
    const auto id = int64MemberAt(&update.json(), "chat_id");
    if (!id)
        return std::nullopt;
    return read(*id, &update.json());
}

using Decoder = std::optional<SessionEvent> (*)(const JsonObject &update);

std::optional<SessionEvent> authorization(const JsonObject &update)
{
    return session_event::Authorization{authorizationDetailsOf(TelegramUpdate(update))};
}

std::optional<SessionEvent> connection(const JsonObject &update)
{
    return session_event::Connection{connectionStateOf(TelegramUpdate(update))};
}

std::optional<SessionEvent> user(const JsonObject &update)
{
    const Json *user = objectAt(&update.json(), "user");
    const auto id = int64MemberAt(user, "id");
    if (!id)
        return std::nullopt;
    return session_event::User{TelegramUser{*id, stringAt(user, "first_name"), stringAt(user, "last_name"),
                                            photoOf(objectAt(user, "profile_photo")),
                                            typeOf(objectAt(user, "type")) == "userTypeBot"}};
}

/// Where the user stands by a group's "status" (a ChatMemberStatus), and whether an
/// administrator's rights let them post; a creator or a restricted user who left is not a member.
void readMemberStatus(const Json *group, TelegramGroup &into)
{
    const Json *status = objectAt(group, "status");
    const std::string_view type = typeOf(status);
    if (type == "chatMemberStatusCreator")
        into.status = boolAt(status, "is_member") ? MemberStatus::Creator : MemberStatus::Left;
    else if (type == "chatMemberStatusAdministrator")
        into.status = MemberStatus::Administrator;
    else if (type == "chatMemberStatusMember")
        into.status = MemberStatus::Member;
    else if (type == "chatMemberStatusRestricted")
        into.status = boolAt(status, "is_member") ? MemberStatus::Member : MemberStatus::Left;
    else if (type == "chatMemberStatusLeft")
        into.status = MemberStatus::Left;
    else if (type == "chatMemberStatusBanned")
        into.status = MemberStatus::Banned;
    into.canPostMessages = into.status == MemberStatus::Creator
        || (into.status == MemberStatus::Administrator && boolAt(objectAt(status, "rights"), "can_post_messages"));
}

std::optional<SessionEvent> basicGroup(const JsonObject &update)
{
    const Json *group = objectAt(&update.json(), "basic_group");
    const auto id = int64MemberAt(group, "id");
    if (!id)
        return std::nullopt;
    TelegramGroup decoded{TelegramGroup::Kind::Basic, *id, int32At(group, "member_count"), false};
    readMemberStatus(group, decoded);
    return session_event::Group{decoded};
}

std::optional<SessionEvent> supergroup(const JsonObject &update)
{
    const Json *group = objectAt(&update.json(), "supergroup");
    const auto id = int64MemberAt(group, "id");
    if (!id)
        return std::nullopt;
    TelegramGroup decoded{TelegramGroup::Kind::Supergroup, *id, int32At(group, "member_count"),
                          boolAt(group, "is_channel")};
    readMemberStatus(group, decoded);
    return session_event::Group{decoded};
}

std::optional<SessionEvent> supergroupFullInfo(const JsonObject &update)
{
    const auto id = int64MemberAt(&update.json(), "supergroup_id");
    const Json *info = objectAt(&update.json(), "supergroup_full_info");
    if (!id || !info)
        return std::nullopt;
    return session_event::SupergroupMemberCount{*id, int32At(info, "member_count")};
}

std::optional<SessionEvent> newChat(const JsonObject &update)
{
    const Json *json = objectAt(&update.json(), "chat");
    auto chat = json ? decodeChat(*json) : std::nullopt;
    if (!chat)
        return std::nullopt;
    return session_event::NewChat{std::move(*chat)};
}

std::optional<SessionEvent> chatTitle(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        return session_event::ChatTitle{id, stringAt(json, "title")};
    });
}

std::optional<SessionEvent> chatPhoto(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        return session_event::ChatPhoto{id, photoOf(objectAt(json, "photo"))};
    });
}

std::optional<SessionEvent> chatLastMessage(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        auto positions = positionsOf(memberAt(json, "positions"));
        if (!positions)
            return std::nullopt;
        const Json *message = objectAt(json, "last_message");
        return session_event::ChatLastMessage{id, message ? decodeMessage(*message) : std::nullopt,
                                              std::move(*positions)};
    });
}

std::optional<SessionEvent> chatPosition(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        const auto position = positionOf(objectAt(json, "position"));
        if (!position)
            return std::nullopt;
        return session_event::ChatPositionChanged{id, *position};
    });
}

std::optional<SessionEvent> chatDraft(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        auto positions = positionsOf(memberAt(json, "positions"));
        if (!positions)
            return std::nullopt;
        return session_event::ChatDraft{id, draftOf(objectAt(json, "draft_message")), std::move(*positions)};
    });
}

std::optional<SessionEvent> chatReadInbox(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        return session_event::ChatReadInbox{id, int64Or0(json, "last_read_inbox_message_id"),
                                            int32At(json, "unread_count")};
    });
}

std::optional<SessionEvent> chatReadOutbox(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        return session_event::ChatReadOutbox{id, int64Or0(json, "last_read_outbox_message_id")};
    });
}

std::optional<SessionEvent> chatUnreadMentionCount(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        return session_event::ChatUnreadMentionCount{id, int32At(json, "unread_mention_count")};
    });
}

/// A mention that the program was handed has been read, here or elsewhere: TDLib says so with
/// the chat's new count, and sends no "updateChatUnreadMentionCount" for it.
std::optional<SessionEvent> messageMentionRead(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        const auto count = int64MemberAt(json, "unread_mention_count");
        if (!count || *count < 0 || *count > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return session_event::ChatUnreadMentionCount{id, static_cast<std::int32_t>(*count)};
    });
}

std::optional<SessionEvent> chatUnreadReactionCount(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        return session_event::ChatUnreadReactionCount{id, int32At(json, "unread_reaction_count")};
    });
}

std::optional<SessionEvent> chatMarkedAsUnread(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        return session_event::ChatMarkedAsUnread{id, boolAt(json, "is_marked_as_unread")};
    });
}

std::optional<SessionEvent> chatNotificationSettings(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        return session_event::ChatNotificationSettingsChanged{
            id, notificationSettingsOf(objectAt(json, "notification_settings"))};
    });
}

std::optional<SessionEvent> scopeNotificationSettings(const JsonObject &update)
{
    const std::string_view scope = typeOf(objectAt(&update.json(), "scope"));
    NotificationScope read;
    if (scope == "notificationSettingsScopePrivateChats")
        read = NotificationScope::PrivateChats;
    else if (scope == "notificationSettingsScopeGroupChats")
        read = NotificationScope::GroupChats;
    else if (scope == "notificationSettingsScopeChannelChats")
        read = NotificationScope::ChannelChats;
    else
        return std::nullopt;
    return session_event::ScopeNotificationSettings{
        read, int32At(objectAt(&update.json(), "notification_settings"), "mute_for")};
}

std::optional<SessionEvent> file(const JsonObject &update)
{
    const Json *file = objectAt(&update.json(), "file");
    const auto id = int64MemberAt(file, "id");
    if (!id || *id < 1 || *id > std::numeric_limits<FileId>::max())
        return std::nullopt;
    const Json *local = objectAt(file, "local");
    return session_event::File{TelegramFile{static_cast<FileId>(*id), int64Or0(file, "size"), stringAt(local, "path"),
                                            boolAt(local, "is_downloading_active"),
                                            boolAt(local, "is_downloading_completed")}};
}

std::optional<SessionEvent> unreadChatCount(const JsonObject &update)
{
    const Json *json = &update.json();
    const auto list = chatListOf(objectAt(json, "chat_list"));
    if (!list)
        return std::nullopt;
    return session_event::UnreadChats{*list,
                                      UnreadChatCount{int32At(json, "total_count"), int32At(json, "unread_count"),
                                                      int32At(json, "unread_unmuted_count"),
                                                      int32At(json, "marked_as_unread_count"),
                                                      int32At(json, "marked_as_unread_unmuted_count")}};
}

/// The folders of a list, in order; a folder without an id is left out. The name is a
/// chatFolderName, whose text is a formattedText.
std::optional<SessionEvent> chatFolders(const JsonObject &update)
{
    const Json *json = &update.json();
    const Json *folders = memberAt(json, "chat_folders");
    if (!folders || !folders->is_array())
        return std::nullopt;
    session_event::ChatFolders event{{}, int32At(json, "main_chat_list_position")};
    event.folders.reserve(folders->size());
    for (const Json &folder : *folders) {
        const auto id = int64MemberAt(&folder, "id");
        if (!id || *id < 0 || *id > std::numeric_limits<std::int32_t>::max())
            continue;
        event.folders.push_back(
            ChatFolder{static_cast<std::int32_t>(*id), stringAt(objectAt(objectAt(&folder, "name"), "text"), "text")});
    }
    return event;
}

/// An update that carries a message: nothing when the message cannot be read.
template<typename Event>
std::optional<SessionEvent> withMessage(const JsonObject &update, Event event)
{
    const Json *json = objectAt(&update.json(), "message");
    auto message = json ? decodeMessage(*json) : std::nullopt;
    if (!message || message->chatId == 0)
        return std::nullopt;
    event.message = std::move(*message);
    return event;
}

std::optional<SessionEvent> newMessage(const JsonObject &update)
{
    return withMessage(update, session_event::NewMessage{});
}

std::optional<SessionEvent> messageSendSucceeded(const JsonObject &update)
{
    return withMessage(update, session_event::MessageSendSucceeded{{}, int64Or0(&update.json(), "old_message_id")});
}

std::optional<SessionEvent> messageSendFailed(const JsonObject &update)
{
    auto event = withMessage(update, session_event::MessageSendFailed{{}, int64Or0(&update.json(), "old_message_id")});
    if (event) {
        // The update's error is the cause; the message's own state says the same, when it is there.
        SendingState &state = std::get<session_event::MessageSendFailed>(*event).message.sendingState;
        state.kind = SendingState::Kind::Failed;
        if (const Json *error = objectAt(&update.json(), "error"); error && state.errorMessage.empty())
            readSendingError(error, state);
    }
    return event;
}

std::optional<SessionEvent> messageContent(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        const auto messageId = int64MemberAt(json, "message_id");
        const Json *content = objectAt(json, "new_content");
        if (!messageId || !content)
            return std::nullopt;
        return session_event::MessageContentChanged{id, *messageId, decodeMessageContent(*content)};
    });
}

std::optional<SessionEvent> messageEdited(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        const auto messageId = int64MemberAt(json, "message_id");
        if (!messageId)
            return std::nullopt;
        return session_event::MessageEdited{id, *messageId, int64Or0(json, "edit_date")};
    });
}

std::optional<SessionEvent> deleteMessages(const JsonObject &update)
{
    return aboutChat(update, [](ChatId id, const Json *json) -> std::optional<SessionEvent> {
        const Json *ids = memberAt(json, "message_ids");
        if (!ids || !ids->is_array())
            return std::nullopt;
        session_event::MessagesDeleted event{id, {}, boolAt(json, "is_permanent"), boolAt(json, "from_cache")};
        event.messageIds.reserve(ids->size());
        for (const Json &messageId : *ids)
            if (messageId.is_number_integer())
                event.messageIds.push_back(messageId.get<MessageId>());
        return event;
    });
}

/// The one option the session follows: the longest message text.
std::optional<SessionEvent> option(const JsonObject &update)
{
    if (stringAt(&update.json(), "name") != "message_text_length_max")
        return std::nullopt;
    const auto length = int64MemberAt(objectAt(&update.json(), "value"), "value");
    if (!length || *length <= 0 || *length > std::numeric_limits<int>::max())
        return std::nullopt;
    return session_event::MessageTextLengthMax{int(*length)};
}

/// Terms of service to accept; dropped without an id, which accepting them needs.
std::optional<SessionEvent> termsOfService(const JsonObject &update)
{
    const Json *json = &update.json();
    std::string id = stringAt(json, "terms_of_service_id");
    if (id.empty())
        return std::nullopt;
    const Json *terms = objectAt(json, "terms_of_service");
    return session_event::TermsOfService{PendingTermsOfService{std::move(id), stringAt(objectAt(terms, "text"), "text"),
                                                               int32At(terms, "min_user_age"),
                                                               boolAt(terms, "show_popup")}};
}

const std::unordered_map<std::string_view, Decoder> &decoders()
{
    static const std::unordered_map<std::string_view, Decoder> table{
        {"updateAuthorizationState", authorization},
        // The bridge's own, in answer to TDLib's request for parameters it cannot give.
        {"x.apiCredentialsMissing", authorization},
        {"updateConnectionState", connection},
        {"updateUser", user},
        {"updateBasicGroup", basicGroup},
        {"updateSupergroup", supergroup},
        {"updateSupergroupFullInfo", supergroupFullInfo},
        {"updateNewChat", newChat},
        {"updateChatTitle", chatTitle},
        {"updateChatPhoto", chatPhoto},
        {"updateChatLastMessage", chatLastMessage},
        {"updateChatPosition", chatPosition},
        {"updateChatDraftMessage", chatDraft},
        {"updateChatReadInbox", chatReadInbox},
        {"updateChatReadOutbox", chatReadOutbox},
        {"updateChatUnreadMentionCount", chatUnreadMentionCount},
        {"updateMessageMentionRead", messageMentionRead},
        {"updateChatUnreadReactionCount", chatUnreadReactionCount},
        {"updateChatIsMarkedAsUnread", chatMarkedAsUnread},
        {"updateChatNotificationSettings", chatNotificationSettings},
        {"updateScopeNotificationSettings", scopeNotificationSettings},
        {"updateFile", file},
        {"updateUnreadChatCount", unreadChatCount},
        {"updateChatFolders", chatFolders},
        {"updateTermsOfService", termsOfService},
        {"updateNewMessage", newMessage},
        {"updateMessageSendSucceeded", messageSendSucceeded},
        {"updateMessageSendFailed", messageSendFailed},
        {"updateMessageContent", messageContent},
        {"updateMessageEdited", messageEdited},
        {"updateDeleteMessages", deleteMessages},
        {"updateNotificationGroup", decodeNotificationGroupUpdate},
        {"updateActiveNotifications", decodeActiveNotificationsUpdate},
        {"updateNotification", decodeNotificationUpdate},
    };
    return table;
}

} // namespace

std::optional<SessionEvent> decodeSessionEvent(const JsonObject &update)
{
    const std::string_view type = typeOf(&update.json());
    // Of TDLib's many options the session follows one; the rest are not worth a warning.
    if (type == "updateOption")
        return option(update);
    const auto &table = decoders();
    const auto found = table.find(type);
    if (found == table.end())
        return std::nullopt;
    std::optional<SessionEvent> event = found->second(update);
    if (!event) {
        // Said without the update's text, which can hold what the user wrote.
        qCWarning(lcTdlib, "Dropped an update from TDLib that lacks what it must hold: %s", found->first.data());
    }
    return event;
}

std::optional<TelegramMessage> decodeMessage(const Json &message)
{
    const auto id = int64MemberAt(&message, "id");
    if (!id)
        return std::nullopt;
    const Json *content = objectAt(&message, "content");
    return TelegramMessage{*id,
                           int64Or0(&message, "chat_id"),
                           senderOf(objectAt(&message, "sender_id")),
                           boolAt(&message, "is_outgoing"),
                           int64Or0(&message, "date"),
                           int64Or0(&message, "edit_date"),
                           content ? decodeMessageContent(*content) : MessageContent{},
                           decodeSendingState(objectAt(&message, "sending_state")),
                           replyToOf(objectAt(&message, "reply_to")),
                           forwardOriginOf(objectAt(objectAt(&message, "forward_info"), "origin"))};
}

std::optional<TelegramChatInfo> decodeChat(const Json &chat)
{
    const auto id = int64MemberAt(&chat, "id");
    if (!id)
        return std::nullopt;
    TelegramChatInfo read;
    read.id = *id;
    read.kind = chatKindOf(objectAt(&chat, "type"));
    read.peerId = peerIdOf(objectAt(&chat, "type"));
    read.title = stringAt(&chat, "title");
    read.photo = photoOf(objectAt(&chat, "photo"));
    if (const Json *message = objectAt(&chat, "last_message"))
        read.lastMessage = decodeMessage(*message);
    read.positions = positionsOf(memberAt(&chat, "positions")).value_or(std::vector<ChatPosition>());
    read.unreadCount = int32At(&chat, "unread_count");
    read.unreadMentionCount = int32At(&chat, "unread_mention_count");
    read.unreadReactionCount = int32At(&chat, "unread_reaction_count");
    read.isMarkedAsUnread = boolAt(&chat, "is_marked_as_unread");
    read.lastReadInboxMessageId = int64Or0(&chat, "last_read_inbox_message_id");
    read.lastReadOutboxMessageId = int64Or0(&chat, "last_read_outbox_message_id");
    read.notificationSettings = notificationSettingsOf(objectAt(&chat, "notification_settings"));
    read.draft = draftOf(objectAt(&chat, "draft_message"));
    return read;
}

} // namespace corvelle
