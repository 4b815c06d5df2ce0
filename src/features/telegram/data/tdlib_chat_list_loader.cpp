#include "features/telegram/data/tdlib_chat_list_loader.h"

#include <optional>
#include <string>
#include <vector>

namespace corvelle {

TdlibChatListLoader::TdlibChatListLoader(Send send)
    : _send(std::move(send))
{
}

QCoro::Task<TelegramChatList> TdlibChatListLoader::load()
{
    const JsonObject getChats(Json{{"@type", "getChats"}, {"chat_list", {{"@type", "chatListMain"}}}, {"limit", chatLimit}});
    const JsonObject answer = co_await _send(getChats, tdlibRequestTimeout);
    const Json &chatIds = answer.requireList("chat_ids");

    auto chats = std::make_shared<std::vector<TelegramChat>>();
    chats->reserve(chatIds.size());
    // A chat's object is large (its last message, photos, settings), and taking it apart costs
    // more than reading the row from it. So the previous answer goes only once the next request
    // is out (the send starts at the call): its freeing overlaps TDLib's work on the next answer
    // instead of delaying the request.
    std::optional<JsonObject> previous;
    for (std::size_t i = 0; i < chatIds.size(); ++i) {
        const std::int64_t chatId = requireJsonInt(chatIds[i], "element " + std::to_string(i) + " of \"chat_ids\"");
        const JsonObject getChat(Json{{"@type", "getChat"}, {"chat_id", chatId}});
        QCoro::Task<JsonObject> answer = _send(getChat, tdlibRequestTimeout);
        previous.reset();
        JsonObject chat = co_await std::move(answer);
        chats->push_back(TelegramChat::fromTdlibJson(chat));
        previous = std::move(chat);
    }
    co_return chats;
}

} // namespace corvelle
