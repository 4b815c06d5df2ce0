// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/domain/message_words.h"

namespace corvelle {

std::string fullNameOf(const TelegramUser &user)
{
    return user.lastName.empty() ? user.firstName : user.firstName + " " + user.lastName;
}

std::string senderNameOf(const SessionState &state, const TelegramMessage &message, bool firstNameOnly)
{
    if (message.isOutgoing)
        return "You";
    switch (message.sender.kind) {
    case MessageSender::Kind::User:
        if (const TelegramUser *user = state.user(message.sender.id))
            return firstNameOnly && !user->firstName.empty() ? user->firstName : fullNameOf(*user);
        return {};
    case MessageSender::Kind::Chat:
        if (const TelegramChatInfo *chat = state.chat(message.sender.id))
            return chat->title;
        return {};
    case MessageSender::Kind::None:
        break;
    }
    return {};
}

std::string previewOf(const SessionState &state, const TelegramMessage &message)
{
    const auto userName = [&state](std::int64_t id) {
        const TelegramUser *user = state.user(id);
        return user ? fullNameOf(*user) : std::string();
    };
    return messagePreview(message.content, senderNameOf(state, message, false), userName);
}

bool showsSenders(ChatKind kind)
{
    return kind == ChatKind::BasicGroup || kind == ChatKind::Supergroup;
}

} // namespace corvelle
