// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/domain/notification_rules.h"

#include "features/telegram/domain/message_words.h"

namespace corvelle {

NotificationDecision decideNotification(const SessionState &state, const TelegramMessage &message,
                                        const NotificationContext &context)
{
    const TelegramChatInfo *chat = state.chat(message.chatId);
    if (!chat || message.isOutgoing || state.isMuted(*chat))
        return {};
    if (message.id <= chat->lastReadInboxMessageId)
        return {};
    if (!context.caughtUp || message.date < context.startedAt - kNotificationClockSlackSeconds)
        return {};
    const bool looking = context.windowActive && context.chatOnShow == message.chatId;
    return {!looking, !context.windowActive};
}

NotificationText notificationTextOf(const SessionState &state, const TelegramMessage &message)
{
    NotificationText text;
    const TelegramChatInfo *chat = state.chat(message.chatId);
    if (chat)
        text.summary = chat->title;
    text.body = previewOf(state, message);
    // A service message names its sender already ("Ann joined the group").
    if (chat && showsSenders(chat->kind) && !isServiceContent(message.content.kind)) {
        const std::string sender = senderNameOf(state, message, false);
        if (!sender.empty())
            text.body = sender + ": " + text.body;
    }
    return text;
}

} // namespace corvelle
