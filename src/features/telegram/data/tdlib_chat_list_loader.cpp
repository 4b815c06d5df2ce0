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
    const JsonObject answer = co_await _send(getChats, requestTimeout);
    const Json &chatIds = answer.requireList("chat_ids");

    auto chats = std::make_shared<std::vector<TelegramChat>>();
    chats->reserve(chatIds.size());
    // The last chat object read. It is let go only once the next request is out, so that taking
    // it apart (thousands of small blocks for a chat with its last message) overlaps with TDLib's
    // work on that request and with the receive thread's, instead of holding the request back.
    JsonObject previous;
    for (std::size_t i = 0; i < chatIds.size(); ++i) {
        const std::int64_t chatId = requireJsonInt(chatIds[i], "element " + std::to_string(i) + " of \"chat_ids\"");
        JsonObject getChat;
        getChat.set("@type", "getChat").set("chat_id", chatId);
        // Sent here, at the call; the answer is awaited below.
        QCoro::Task<JsonObject> answered = _send(getChat, requestTimeout);
        previous = JsonObject();
        JsonObject chat = co_await std::move(answered);
        chats->push_back(TelegramChat::fromTdlibJson(chat));
        previous = std::move(chat);
    }
    co_return chats;
}

} // namespace corvelle
