#include "features/telegram/data/tdlib_requests.h"

#include "core/error/errors.h"
#include "features/telegram/data/tdlib_request_deadlines.h"

#include <initializer_list>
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

/// Checks that an answer that only says "done" is TDLib's "ok".
TelegramAnswer okAnswer(const JsonObject &answer)
{
    if (answer.typeName() != "ok")
        throw TypeError("Expected TDLib's \"ok\", got \"" + answer.typeName().value_or("") + "\".");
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
        return of("setAuthenticationPhoneNumber", {{"phone_number", request.phoneNumber}});
    }
    JsonObject operator()(const telegram_request::CheckCode &request) const
    {
        return of("checkAuthenticationCode", {{"code", request.code}});
    }
    JsonObject operator()(const telegram_request::CheckPassword &request) const
    {
        return of("checkAuthenticationPassword", {{"password", request.password}});
    }
    JsonObject operator()(const telegram_request::SetEmailAddress &request) const
    {
        return of("setAuthenticationEmailAddress", {{"email_address", request.emailAddress}});
    }
    JsonObject operator()(const telegram_request::CheckEmailCode &request) const
    {
        return of("checkAuthenticationEmailCode",
                  {{"code", Json{{"@type", "emailAddressAuthenticationCode"}, {"code", request.code}}}});
    }
    JsonObject operator()(const telegram_request::RegisterUser &request) const
    {
        return of("registerUser",
                  {{"first_name", request.firstName}, {"last_name", request.lastName}, {"disable_notification", false}});
    }
    JsonObject operator()(const telegram_request::RequestQrCode &) const
    {
        return of("requestQrCodeAuthentication", {{"other_user_ids", Json::array()}});
    }
    JsonObject operator()(const telegram_request::ResendCode &) const
    {
        return of("resendAuthenticationCode", {{"reason", Json{{"@type", "resendCodeReasonUserRequest"}}}});
    }
    JsonObject operator()(const telegram_request::RequestPasswordRecovery &) const
    {
        return of("requestAuthenticationPasswordRecovery", {});
    }
    JsonObject operator()(const telegram_request::RecoverPassword &request) const
    {
        return of("recoverAuthenticationPassword", {{"recovery_code", request.recoveryCode},
                                                    {"new_password", request.newPassword},
                                                    {"new_hint", request.newHint}});
    }

private:
    /// {"@type": type} and the members, in their order.
    static JsonObject of(const char *type, std::initializer_list<std::pair<const char *, Json>> members)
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

std::chrono::milliseconds answerTimeoutOf(const TelegramRequest &request)
{
    if (std::holds_alternative<telegram_request::LoadChats>(request)
        || std::holds_alternative<telegram_request::DownloadFile>(request))
        return tdlibRequestTimeout;
    return std::chrono::minutes(10);
}

TelegramAnswer decodeAnswer(const TelegramRequest &request, const JsonObject &answer)
{
    if (std::holds_alternative<telegram_request::LoadChats>(request)) {
        okAnswer(answer);
        return ChatsLoaded::Some;
    }
    if (std::holds_alternative<telegram_request::DownloadFile>(request)) {
        // downloadFile answers with the file, whose state also arrives as an update.
        if (answer.typeName() != "file")
            throw TypeError("Expected TDLib's \"file\", got \"" + answer.typeName().value_or("") + "\".");
        return Accepted{};
    }
    return okAnswer(answer);
}

std::optional<TelegramAnswer> answerForError(const TelegramRequest &request, const TdlibException &error)
{
    if (std::holds_alternative<telegram_request::LoadChats>(request) && error.code() == 404)
        return ChatsLoaded::All;
    return std::nullopt;
}

} // namespace corvelle
