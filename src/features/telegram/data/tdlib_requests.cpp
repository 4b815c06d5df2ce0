// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_requests.h"

#include "core/error/errors.h"
#include "features/telegram/data/tdlib_session_decode.h"

#include <concepts>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace corvelle {

namespace {

Json chatListJson(const ChatListRef &list)
{
    switch (list.kind) {
    case ChatListKind::Main:
        return Json{{"@type", "chatListMain"}};
    case ChatListKind::Archive:
        return Json{{"@type", "chatListArchive"}};
    case ChatListKind::Folder:
        return Json{{"@type", "chatListFolder"}, {"chat_folder_id", list.folderId}};
    }
    return Json{{"@type", "chatListMain"}};
}

/// Raises a TypeError unless the answer is TDLib's object of type `type`.
void expectAnswerType(const JsonObject &answer, std::string_view type)
{
    const std::optional<std::string> got = answer.typeName();
    if (got != type)
        throw TypeError("Expected TDLib's \"" + std::string(type) + "\", got \"" + got.value_or("") + "\".");
}

/// Checks that an answer that only says "done" is TDLib's "ok".
TelegramAnswer okAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "ok");
    return Accepted{};
}

struct Encoder {
    JsonObject operator()(const telegram_request::LoadChats &request) const
    {
        JsonObject json;
        json.set("@type", "loadChats").set("chat_list", chatListJson(request.list)).set("limit", request.limit);
        return json;
    }
    JsonObject operator()(const telegram_request::DownloadFile &request) const
    {
        JsonObject json;
        json.set("@type", "downloadFile")
            .set("file_id", request.fileId)
            .set("priority", request.priority)
            .set("offset", 0)
            .set("limit", 0)
            .set("synchronous", false);
        return json;
    }
    JsonObject operator()(const telegram_request::SetPhoneNumber &request) const
    {
        return _of("setAuthenticationPhoneNumber", {{"phone_number", request.phoneNumber}});
    }
    JsonObject operator()(const telegram_request::CheckCode &request) const
    {
        return _of("checkAuthenticationCode", {{"code", request.code}});
    }
    JsonObject operator()(const telegram_request::CheckPassword &request) const
    {
        return _of("checkAuthenticationPassword", {{"password", request.password}});
    }
    JsonObject operator()(const telegram_request::SetEmailAddress &request) const
    {
        return _of("setAuthenticationEmailAddress", {{"email_address", request.emailAddress}});
    }
    JsonObject operator()(const telegram_request::CheckEmailCode &request) const
    {
        return _of("checkAuthenticationEmailCode",
                   {{"code", Json{{"@type", "emailAddressAuthenticationCode"}, {"code", request.code}}}});
    }
    JsonObject operator()(const telegram_request::RegisterUser &request) const
    {
        return _of(
            "registerUser",
            {{"first_name", request.firstName}, {"last_name", request.lastName}, {"disable_notification", false}});
    }
    JsonObject operator()(const telegram_request::RequestQrCode &) const
    {
        return _of("requestQrCodeAuthentication", {{"other_user_ids", Json::array()}});
    }
    JsonObject operator()(const telegram_request::ResendCode &) const
    {
        return _of("resendAuthenticationCode", {{"reason", Json{{"@type", "resendCodeReasonUserRequest"}}}});
    }
    JsonObject operator()(const telegram_request::ResetEmailAddress &) const
    {
        return _of("resetAuthenticationEmailAddress", {});
    }
    JsonObject operator()(const telegram_request::LogOut &) const { return _of("logOut", {}); }
    JsonObject operator()(const telegram_request::AcceptTermsOfService &request) const
    {
        return _of("acceptTermsOfService", {{"terms_of_service_id", request.termsOfServiceId}});
    }
    JsonObject operator()(const telegram_request::SetOnline &request) const
    {
        return _of("setOption",
                   {{"name", "online"}, {"value", Json{{"@type", "optionValueBoolean"}, {"value", request.online}}}});
    }
    JsonObject operator()(const telegram_request::RequestPasswordRecovery &) const
    {
        return _of("requestAuthenticationPasswordRecovery", {});
    }
    JsonObject operator()(const telegram_request::RecoverPassword &request) const
    {
        return _of("recoverAuthenticationPassword",
                   {{"recovery_code", request.recoveryCode},
                    {"new_password", request.newPassword},
                    {"new_hint", request.newHint}});
    }

    JsonObject operator()(const telegram_request::GetChatHistory &request) const
    {
        return _of("getChatHistory",
                   {{"chat_id", request.chatId},
                    {"from_message_id", request.fromMessageId},
                    {"offset", request.offset},
                    {"limit", request.limit},
                    {"only_local", false}});
    }
    JsonObject operator()(const telegram_request::OpenChat &request) const
    {
        return _of("openChat", {{"chat_id", request.chatId}});
    }
    JsonObject operator()(const telegram_request::CloseChat &request) const
    {
        return _of("closeChat", {{"chat_id", request.chatId}});
    }
    JsonObject operator()(const telegram_request::ViewMessages &request) const
    {
        return _of(
            "viewMessages",
            {{"chat_id", request.chatId},
             {"message_ids", request.messageIds},
             {"source", Json{{"@type", request.fromChatList ? "messageSourceChatList" : "messageSourceChatHistory"}}},
             {"force_read", request.fromChatList}});
    }
    JsonObject operator()(const telegram_request::SendMessage &request) const
    {
        return _of(
            "sendMessage",
            {{"chat_id", request.chatId},
             {"input_message_content",
              Json{{"@type", "inputMessageText"}, {"text", _formattedText(request.text)}, {"clear_draft", true}}}});
    }
    JsonObject operator()(const telegram_request::ResendMessages &request) const
    {
        return _of("resendMessages", {{"chat_id", request.chatId}, {"message_ids", request.messageIds}});
    }
    JsonObject operator()(const telegram_request::DeleteMessages &request) const
    {
        return _of("deleteMessages",
                   {{"chat_id", request.chatId}, {"message_ids", request.messageIds}, {"revoke", request.revoke}});
    }
    JsonObject operator()(const telegram_request::SetChatDraft &request) const
    {
        Json draft = nullptr;
        if (!request.text.empty()) {
            Json reply = nullptr;
            if (request.reply) {
                Json quote = nullptr;
                if (!request.reply->quote.empty())
                    quote = Json{{"@type", "inputTextQuote"},
                                 {"text", _formattedText(request.reply->quote)},
                                 {"position", request.reply->quotePosition}};
                reply = Json{{"@type", "inputMessageReplyToMessage"},
                             {"message_id", request.reply->messageId},
                             {"quote", std::move(quote)}};
            }
            draft =
                Json{{"@type", "draftMessage"},
                     {"reply_to", std::move(reply)},
                     {"date", 0},
                     {"content", Json{{"@type", "draftMessageContentText"}, {"text", _formattedText(request.text)}}}};
        }
        return _of("setChatDraftMessage", {{"chat_id", request.chatId}, {"draft_message", std::move(draft)}});
    }
    JsonObject operator()(const telegram_request::GetRepliedMessage &request) const
    {
        return _of("getRepliedMessage", {{"chat_id", request.chatId}, {"message_id", request.messageId}});
    }
    JsonObject operator()(const telegram_request::SearchChats &request) const
    {
        return _of("searchChats", {{"query", request.query}, {"limit", request.limit}});
    }
    JsonObject operator()(const telegram_request::SearchChatsOnServer &request) const
    {
        return _of("searchChatsOnServer", {{"query", request.query}, {"limit", request.limit}});
    }
    JsonObject operator()(const telegram_request::SearchPublicChats &request) const
    {
        return _of("searchPublicChats", {{"query", request.query}});
    }
    JsonObject operator()(const telegram_request::SearchPublicChat &request) const
    {
        return _of("searchPublicChat", {{"username", request.username}});
    }
    JsonObject operator()(const telegram_request::JoinChat &request) const
    {
        return _of("joinChat", {{"chat_id", request.chatId}});
    }
    JsonObject operator()(const telegram_request::SendBotStartMessage &request) const
    {
        return _of("sendBotStartMessage",
                   {{"bot_user_id", request.botUserId}, {"chat_id", request.chatId}, {"parameter", request.parameter}});
    }
    JsonObject operator()(const telegram_request::SearchMessages &request) const
    {
        // Every chat list, every kind of message and chat, any date.
        return _of("searchMessages",
                   {{"chat_list", nullptr},
                    {"query", request.query},
                    {"offset", request.offset},
                    {"limit", request.limit},
                    {"filter", nullptr},
                    {"min_date", 0},
                    {"max_date", 0},
                    {"chat_type_filter", nullptr}});
    }

    JsonObject operator()(const telegram_request::SetChatNotificationSettings &request) const
    {
        const ChatNotificationSettings &settings = request.settings;
        // Every member of TDLib's chatNotificationSettings: one left out would read as false or
        // 0 and change what the user set elsewhere. The 64-bit ids go as TDLib writes them.
        Json json{
            {"@type", "chatNotificationSettings"},
            {"use_default_mute_for", settings.useDefaultMuteFor},
            {"mute_for", settings.muteFor},
            {"use_default_sound", settings.useDefaultSound},
            {"sound_id", std::to_string(settings.soundId)},
            {"use_default_show_preview", settings.useDefaultShowPreview},
            {"show_preview", settings.showPreview},
            {"use_default_mute_stories", settings.useDefaultMuteStories},
            {"mute_stories", settings.muteStories},
            {"use_default_story_sound", settings.useDefaultStorySound},
            {"story_sound_id", std::to_string(settings.storySoundId)},
            {"use_default_show_story_poster", settings.useDefaultShowStoryPoster},
            {"show_story_poster", settings.showStoryPoster},
            {"use_default_disable_pinned_message_notifications", settings.useDefaultDisablePinnedMessageNotifications},
            {"disable_pinned_message_notifications", settings.disablePinnedMessageNotifications},
            {"use_default_disable_mention_notifications", settings.useDefaultDisableMentionNotifications},
            {"disable_mention_notifications", settings.disableMentionNotifications}};
        return _of("setChatNotificationSettings",
                   {{"chat_id", request.chatId}, {"notification_settings", std::move(json)}});
    }
    JsonObject operator()(const telegram_request::ToggleChatIsPinned &request) const
    {
        return _of(
            "toggleChatIsPinned",
            {{"chat_list", chatListJson(request.list)}, {"chat_id", request.chatId}, {"is_pinned", request.isPinned}});
    }
    JsonObject operator()(const telegram_request::AddChatToList &request) const
    {
        return _of("addChatToList", {{"chat_id", request.chatId}, {"chat_list", chatListJson(request.list)}});
    }
    JsonObject operator()(const telegram_request::ReadAllChatMentions &request) const
    {
        return _of("readAllChatMentions", {{"chat_id", request.chatId}});
    }
    JsonObject operator()(const telegram_request::ReadAllChatReactions &request) const
    {
        return _of("readAllChatReactions", {{"chat_id", request.chatId}});
    }
    JsonObject operator()(const telegram_request::ToggleChatIsMarkedAsUnread &request) const
    {
        return _of("toggleChatIsMarkedAsUnread",
                   {{"chat_id", request.chatId}, {"is_marked_as_unread", request.isMarkedAsUnread}});
    }
    JsonObject operator()(const telegram_request::ReadChatList &request) const
    {
        return _of("readChatList", {{"chat_list", chatListJson(request.list)}});
    }
    JsonObject operator()(const telegram_request::DeleteChatHistory &request) const
    {
        return _of("deleteChatHistory",
                   {{"chat_id", request.chatId},
                    {"remove_from_chat_list", request.removeFromChatList},
                    {"revoke", request.revoke}});
    }
    JsonObject operator()(const telegram_request::LeaveChat &request) const
    {
        return _of("leaveChat", {{"chat_id", request.chatId}});
    }

    JsonObject operator()(const telegram_request::AddProxy &request) const
    {
        return _of("addProxy", {{"proxy", _proxyJson(request.proxy)}, {"enable", request.enable}});
    }
    JsonObject operator()(const telegram_request::EnableProxy &request) const
    {
        return _of("enableProxy", {{"proxy_id", request.proxyId}});
    }
    JsonObject operator()(const telegram_request::DisableProxy &) const { return _of("disableProxy", {}); }
    JsonObject operator()(const telegram_request::RemoveProxy &request) const
    {
        return _of("removeProxy", {{"proxy_id", request.proxyId}});
    }
    JsonObject operator()(const telegram_request::GetProxies &) const { return _of("getProxies", {}); }
    JsonObject operator()(const telegram_request::GetSupergroupFullInfo &request) const
    {
        return _of("getSupergroupFullInfo", {{"supergroup_id", request.supergroupId}});
    }
    JsonObject operator()(const telegram_request::PingProxy &request) const
    {
        return _of("pingProxy", {{"proxy", _proxyJson(request.proxy)}});
    }

private:
    static Json _proxyJson(const ProxySettings &proxy)
    {
        Json type;
        switch (proxy.kind) {
        case ProxySettings::Kind::Socks5:
            type = Json{{"@type", "proxyTypeSocks5"}, {"username", proxy.username}, {"password", proxy.password}};
            break;
        case ProxySettings::Kind::Http:
            type = Json{{"@type", "proxyTypeHttp"},
                        {"username", proxy.username},
                        {"password", proxy.password},
                        {"http_only", proxy.httpOnly}};
            break;
        case ProxySettings::Kind::Mtproto:
            type = Json{{"@type", "proxyTypeMtproto"}, {"secret", proxy.secret}};
            break;
        }
        return Json{{"@type", "proxy"}, {"server", proxy.server}, {"port", proxy.port}, {"type", std::move(type)}};
    }

    /// A plain text as TDLib's formattedText: no entities, so nothing in it is read as markup.
    static Json _formattedText(const std::string &text)
    {
        return Json{{"@type", "formattedText"}, {"text", text}, {"entities", Json::array()}};
    }

    /// {"@type": type} and the members, in their order.
    static JsonObject _of(const char *type, std::initializer_list<std::pair<const char *, Json>> members)
    {
        JsonObject json;
        json.set("@type", type);
        for (const auto &[key, value] : members)
            json.set(key, value);
        return json;
    }
};

} // namespace

JsonObject encodeRequest(const TelegramRequest &request)
{
    return std::visit(Encoder{}, request);
}

namespace {

template<typename R>
concept DeclaresAnswerTimeout = std::same_as<std::remove_cv_t<decltype(R::kAnswerTimeout)>, AnswerTimeout>;

/// The time-out that request type R declares, known when the program is compiled.
template<typename R>
consteval AnswerTimeout declaredAnswerTimeout()
{
    static_assert(DeclaresAnswerTimeout<R>,
                  "Each telegram_request type declares how long it waits for its answer: "
                  "static constexpr AnswerTimeout kAnswerTimeout = ...;");
    return R::kAnswerTimeout;
}

} // namespace

AnswerTimeout answerTimeoutOf(const TelegramRequest &request)
{
    return std::visit([]<typename R>(const R &) { return declaredAnswerTimeout<R>(); }, request);
}

namespace {

TelegramMessage messageAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "message");
    auto message = decodeMessage(answer.json());
    if (!message)
        throw TypeError("TDLib's \"message\" has no id.");
    return std::move(*message);
}

/// TDLib's "messages": the ones that can be read (TDLib may put null in place of one).
MessageList messagesAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "messages");
    MessageList list;
    const auto found = answer.json().find("messages");
    if (found == answer.json().end() || !found->is_array())
        return list;
    list.messages.reserve(found->size());
    for (const Json &message : *found)
        if (message.is_object())
            if (auto decoded = decodeMessage(message))
                list.messages.push_back(std::move(*decoded));
    return list;
}

/// TDLib's "chats": the ids that are numbers, in order.
ChatIdList chatsAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "chats");
    ChatIdList list;
    const Json &json = answer.json();
    if (const auto total = json.find("total_count"); total != json.end() && total->is_number_integer())
        list.totalCount = total->get<int>();
    const auto ids = json.find("chat_ids");
    if (ids == json.end() || !ids->is_array())
        return list;
    list.chatIds.reserve(ids->size());
    for (const Json &id : *ids)
        if (id.is_number_integer())
            list.chatIds.push_back(id.get<ChatId>());
    return list;
}

/// TDLib's "foundMessages": the messages that can be read, in order, and the next page's offset.
FoundMessages foundMessagesAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "foundMessages");
    const Json &json = answer.json();
    const auto messages = json.find("messages");
    if (messages == json.end() || !messages->is_array())
        throw TypeError("TDLib's \"foundMessages\" has no list of messages.");
    const auto offset = json.find("next_offset");
    if (offset != json.end() && !offset->is_string())
        throw TypeError("TDLib's \"foundMessages\" has a next_offset that is not a string.");
    FoundMessages found;
    if (offset != json.end())
        found.nextOffset = offset->get<std::string>();
    if (const auto total = json.find("total_count"); total != json.end() && total->is_number_integer())
        found.totalCount = total->get<int>();
    found.messages.reserve(messages->size());
    for (const Json &message : *messages)
        if (message.is_object())
            if (auto decoded = decodeMessage(message))
                found.messages.push_back(std::move(*decoded));
    return found;
}

std::string stringOf(const Json &json, const char *key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

/// TDLib's "proxy": its server, port and type. A type this program does not know reads as SOCKS5
/// with no login, so that the proxy is still listed and can be removed.
ProxySettings proxySettingsOf(const Json &json)
{
    ProxySettings proxy;
    proxy.server = stringOf(json, "server");
    if (const auto port = json.find("port"); port != json.end() && port->is_number_integer())
        proxy.port = port->get<int>();
    const auto type = json.find("type");
    if (type == json.end() || !type->is_object())
        return proxy;
    const std::string typeName = stringOf(*type, "@type");
    if (typeName == "proxyTypeHttp") {
        proxy.kind = ProxySettings::Kind::Http;
        proxy.httpOnly = type->value("http_only", false);
    } else if (typeName == "proxyTypeMtproto") {
        proxy.kind = ProxySettings::Kind::Mtproto;
        proxy.secret = stringOf(*type, "secret");
        return proxy;
    }
    proxy.username = stringOf(*type, "username");
    proxy.password = stringOf(*type, "password");
    return proxy;
}

AddedProxy addedProxyOf(const Json &json)
{
    AddedProxy added;
    const auto id = json.find("id");
    if (id == json.end() || !id->is_number_integer())
        throw TypeError("TDLib's \"addedProxy\" has no id.");
    added.id = id->get<int>();
    if (const auto date = json.find("last_used_date"); date != json.end() && date->is_number_integer())
        added.lastUsedDate = date->get<std::int64_t>();
    added.isEnabled = json.value("is_enabled", false);
    if (const auto proxy = json.find("proxy"); proxy != json.end() && proxy->is_object())
        added.settings = proxySettingsOf(*proxy);
    return added;
}

AddedProxy addedProxyAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "addedProxy");
    return addedProxyOf(answer.json());
}

/// TDLib's "addedProxies": the ones that can be read.
ProxyList proxiesAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "addedProxies");
    ProxyList list;
    const auto found = answer.json().find("proxies");
    if (found == answer.json().end() || !found->is_array())
        return list;
    for (const Json &proxy : *found) {
        if (!proxy.is_object())
            continue;
        try {
            list.proxies.push_back(addedProxyOf(proxy));
        } catch (const TypeError &) {
            // One without an id cannot be enabled or removed; the rest still show.
        }
    }
    return list;
}

ProxyPing secondsAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "seconds");
    const auto seconds = answer.json().find("seconds");
    if (seconds == answer.json().end() || !seconds->is_number())
        throw TypeError("TDLib's \"seconds\" has no number.");
    return ProxyPing{seconds->get<double>()};
}

SupergroupDetails supergroupAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "supergroupFullInfo");
    const auto count = answer.json().find("member_count");
    if (count == answer.json().end() || !count->is_number_integer())
        throw TypeError("TDLib's \"supergroupFullInfo\" has no member count.");
    const auto value = count->get<std::int64_t>();
    return SupergroupDetails{value > 0 && value <= std::numeric_limits<std::int32_t>::max() ? std::int32_t(value) : 0};
}

/// TDLib's "chat", the one found: its id alone (TDLib introduced the chat before it answered).
ChatIdList foundChatAnswer(const JsonObject &answer)
{
    expectAnswerType(answer, "chat");
    const auto id = answer.json().find("id");
    if (id == answer.json().end() || !id->is_number_integer())
        throw TypeError("TDLib's \"chat\" has no id.");
    return ChatIdList{1, {id->get<ChatId>()}};
}

/// Whether TDLib's refusal of "searchPublicChat" says only that no chat has the username: the
/// server's "USERNAME_NOT_OCCUPIED" or "USERNAME_INVALID", or TDLib's own word for a username it
/// cannot look up.
bool isUsernameNotFound(const TdlibException &error)
{
    const std::string message = error.message();
    return message == "USERNAME_NOT_OCCUPIED" || message == "USERNAME_INVALID" || message == "Username is invalid"
        || message == "Chat not found";
}

} // namespace

TelegramAnswer decodeAnswer(const TelegramRequest &request, const JsonObject &answer)
{
    if (std::holds_alternative<telegram_request::LoadChats>(request)) {
        okAnswer(answer);
        return ChatsLoaded::Some;
    }
    if (std::holds_alternative<telegram_request::DownloadFile>(request)) {
        // downloadFile answers with the file, whose state also arrives as an update.
        expectAnswerType(answer, "file");
        return Accepted{};
    }
    if (std::holds_alternative<telegram_request::GetChatHistory>(request)
        || std::holds_alternative<telegram_request::ResendMessages>(request))
        return messagesAnswer(answer);
    if (std::holds_alternative<telegram_request::SendMessage>(request)
        || std::holds_alternative<telegram_request::GetRepliedMessage>(request)
        || std::holds_alternative<telegram_request::SendBotStartMessage>(request))
        return messageAnswer(answer);
    if (std::holds_alternative<telegram_request::SearchChats>(request)
        || std::holds_alternative<telegram_request::SearchChatsOnServer>(request)
        || std::holds_alternative<telegram_request::SearchPublicChats>(request))
        return chatsAnswer(answer);
    if (std::holds_alternative<telegram_request::SearchPublicChat>(request))
        return foundChatAnswer(answer);
    if (std::holds_alternative<telegram_request::SearchMessages>(request))
        return foundMessagesAnswer(answer);
    if (std::holds_alternative<telegram_request::AddProxy>(request))
        return addedProxyAnswer(answer);
    if (std::holds_alternative<telegram_request::GetProxies>(request))
        return proxiesAnswer(answer);
    if (std::holds_alternative<telegram_request::PingProxy>(request))
        return secondsAnswer(answer);
    if (std::holds_alternative<telegram_request::GetSupergroupFullInfo>(request))
        return supergroupAnswer(answer);
    return okAnswer(answer);
}

std::optional<TelegramAnswer> answerForError(const TelegramRequest &request, const TdlibException &error)
{
    if (std::holds_alternative<telegram_request::LoadChats>(request) && error.code() == 404)
        return ChatsLoaded::All;
    if (std::holds_alternative<telegram_request::SearchPublicChat>(request) && isUsernameNotFound(error))
        return ChatIdList{};
    return std::nullopt;
}

} // namespace corvelle
