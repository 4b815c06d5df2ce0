// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_store.h"

#include <optional>
#include <string>

namespace corvelle::testing {

/// A chat in the main list at `order`, with a text message as its last message when `preview`
/// is given.
inline TelegramChatInfo mainListChat(ChatId id, std::string title, std::optional<std::string> preview = std::nullopt,
                                     std::int32_t unread = 0, std::int64_t order = 0)
{
    TelegramChatInfo chat;
    chat.id = id;
    chat.title = std::move(title);
    chat.unreadCount = unread;
    if (preview)
        chat.lastMessage = TelegramMessage{.id = 1, .chatId = id, .content = {ContentKind::Text, std::move(*preview)}};
    chat.positions = {ChatPosition{ChatListRef::main(), order != 0 ? order : 1000000 - id}};
    return chat;
}

} // namespace corvelle::testing
