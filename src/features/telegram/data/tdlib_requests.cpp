#include "features/telegram/data/tdlib_requests.h"

#include "core/error/errors.h"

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
};

} // namespace

JsonObject encodeRequest(const TelegramRequest &request)
{
    return std::visit(Encoder{}, request);
}

TelegramAnswer decodeAnswer(const TelegramRequest &request, const JsonObject &answer)
{
    if (std::holds_alternative<telegram_request::LoadChats>(request)) {
        okAnswer(answer);
        return ChatsLoaded::Some;
    }
    // downloadFile answers with the file, whose state also arrives as an update.
    if (answer.typeName() != "file")
        throw TypeError("Expected TDLib's \"file\", got \"" + answer.typeName().value_or("") + "\".");
    return Accepted{};
}

std::optional<TelegramAnswer> answerForError(const TelegramRequest &request, const TdlibException &error)
{
    if (std::holds_alternative<telegram_request::LoadChats>(request) && error.code() == 404)
        return ChatsLoaded::All;
    return std::nullopt;
}

} // namespace corvelle
