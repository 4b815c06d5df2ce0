#include "features/telegram/data/tdlib_chat_list_loader.h"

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
    for (std::size_t i = 0; i < chatIds.size(); ++i) {
        const std::int64_t chatId = requireJsonInt(chatIds[i], "element " + std::to_string(i) + " of \"chat_ids\"");
        const JsonObject getChat(Json{{"@type", "getChat"}, {"chat_id", chatId}});
        const JsonObject chat = co_await _send(getChat, tdlibRequestTimeout);
        chats->push_back(TelegramChat::fromTdlibJson(chat));
    }
    co_return chats;
}

} // namespace corvelle
