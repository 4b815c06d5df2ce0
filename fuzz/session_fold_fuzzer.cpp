// SPDX-License-Identifier: GPL-3.0-or-later
// Random sequences of TDLib's chat updates, made from the input's bytes, read by the session's
// decoder and folded into one session: nothing raises or crashes, and after every step each chat
// list is sorted by (order, chat id), descending, and holds exactly the chats that have a place
// in it, once each, at their order.
#include "core/json/json_object.h"
#include "features/telegram/data/tdlib_session_decode.h"
#include "features/telegram/domain/session_state.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace corvelle {
namespace {

class Bytes {
public:
    Bytes(const std::uint8_t *data, std::size_t size)
        : _data(data)
        , _size(size)
    {
    }
    bool empty() const { return _at >= _size; }
    std::uint8_t next() { return _at < _size ? _data[_at++] : 0; }

private:
    const std::uint8_t *_data;
    std::size_t _size;
    std::size_t _at = 0;
};

Json chatList(std::uint8_t byte)
{
    switch (byte % 4) {
    case 0:
        return {{"@type", "chatListMain"}};
    case 1:
        return {{"@type", "chatListArchive"}};
    case 2:
        return {{"@type", "chatListFolder"}, {"chat_folder_id", byte % 3}};
    default:
        // Not a list this TDLib has: the position is not read.
        return {{"@type", "chatListSomethingNew"}};
    }
}

/// Few chats and few orders, so that ties and collisions are common. Orders come as TDLib writes
/// them (strings), and now and then as numbers or as something unreadable.
Json position(Bytes &bytes)
{
    const std::uint8_t order = bytes.next();
    Json value;
    switch (order >> 6) {
    case 0:
        value = std::to_string(order % 6);
        break;
    case 1:
        value = order % 6;
        break;
    case 2:
        value = std::to_string((order % 6) * 1000000000000LL);
        break;
    default:
        value = "x";
        break;
    }
    return {
        {"@type", "chatPosition"}, {"list", chatList(bytes.next())}, {"order", value}, {"is_pinned", (order & 1) != 0}};
}

Json positions(Bytes &bytes)
{
    Json list = Json::array();
    for (int count = bytes.next() % 4; count > 0; --count)
        list.push_back(position(bytes));
    return list;
}

Json update(Bytes &bytes)
{
    const std::uint8_t kind = bytes.next();
    const int chatId = bytes.next() % 8 - 2;
    switch (kind % 7) {
    case 0:
        return {{"@type", "updateNewChat"},
                {"chat", {{"@type", "chat"}, {"id", chatId}, {"title", "t"}, {"positions", positions(bytes)}}}};
    case 1:
        return {{"@type", "updateChatPosition"}, {"chat_id", chatId}, {"position", position(bytes)}};
    case 2:
        return {{"@type", "updateChatLastMessage"},
                {"chat_id", chatId},
                {"last_message",
                 bytes.next() % 2 ? Json(nullptr)
                                  : Json{{"@type", "message"}, {"id", 1}, {"content", {{"@type", "messageText"}}}}},
                {"positions", positions(bytes)}};
    case 3:
        return {{"@type", "updateChatDraftMessage"}, {"chat_id", chatId}, {"positions", positions(bytes)}};
    case 4:
        return {{"@type", "updateChatTitle"}, {"chat_id", chatId}, {"title", std::string(bytes.next() % 3, 'a')}};
    case 5:
        return {{"@type", "updateChatReadInbox"}, {"chat_id", chatId}, {"unread_count", bytes.next()}};
    default:
        // A malformed update: a member of the wrong type.
        return {{"@type", "updateChatLastMessage"}, {"chat_id", chatId}, {"positions", "not a list"}};
    }
}

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "session_fold: %s\n", why);
    std::abort();
}

void check(const SessionState &state)
{
    std::set<std::pair<ChatListRef, ChatId>> placed;
    for (const auto &[id, chat] : state.chats) {
        for (const ChatPosition &position : chat.positions) {
            if (position.order == 0)
                fail("a chat keeps a position with order 0");
            if (!placed.insert({position.list, id}).second)
                fail("a chat has two positions in one list");
            if (state.list(position.list).indexOf({position.order, id}) < 0)
                fail("a chat's position is not in its list");
        }
    }
    std::size_t entries = 0;
    for (const auto &[ref, list] : state.lists) {
        for (int row = 0; row < list.size(); ++row) {
            const ChatListOrder::Entry &entry = list.at(row);
            if (row > 0) {
                const ChatListOrder::Entry &before = list.at(row - 1);
                if (!(before.order > entry.order || (before.order == entry.order && before.chatId > entry.chatId)))
                    fail("a list is not sorted by (order, chat id), descending");
            }
            const TelegramChatInfo *chat = state.chat(entry.chatId);
            const ChatPosition *position = chat ? chat->positionIn(ref) : nullptr;
            if (!position || position->order != entry.order)
                fail("a list holds a chat that has no such place in it");
        }
        entries += static_cast<std::size_t>(list.size());
    }
    if (entries != placed.size())
        fail("the lists do not hold exactly the chats with a place in them");
}

} // namespace
} // namespace corvelle

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The decoder says so for each update it drops, which most inputs here have plenty of.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace corvelle;
    Bytes bytes(data, size);
    SessionState state;
    std::vector<SessionChange> changes;
    while (!bytes.empty()) {
        const JsonObject object(update(bytes));
        if (auto event = decodeSessionEvent(object))
            applySessionEvent(state, std::move(*event), changes);
        check(state);
        changes.clear();
    }
    return 0;
}
