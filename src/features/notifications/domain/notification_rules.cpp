// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/domain/notification_rules.h"

#include "features/telegram/domain/message_words.h"

namespace corvelle {

NotificationText notificationTextOf(const SessionState &state, ChatId chat, const TelegramMessage &message,
                                    bool showPreview)
{
    NotificationText text;
    const TelegramChatInfo *info = state.chat(chat);
    if (info)
        text.summary = info->title;
    if (!showPreview) {
        text.body = kNeutralNotificationBody;
        return text;
    }
    text.body = previewOf(state, message);
    // A service message names its sender already ("Ann joined the group").
    if (info && showsSenders(info->kind) && !isServiceContent(message.content.kind)) {
        const std::string sender = senderNameOf(state, message, false);
        if (!sender.empty())
            text.body = sender + ": " + text.body;
    }
    return text;
}

} // namespace corvelle
