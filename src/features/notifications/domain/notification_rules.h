// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_state.h"

#include <string>

namespace corvelle {

/// The words of a notification.
struct NotificationText {
    /// The chat's title.
    std::string summary;
    /// The message's preview, after its sender's name in groups ("Ann: See you at seven"), or
    /// kNeutralNotificationBody where the account keeps previews off.
    std::string body;

    friend bool operator==(const NotificationText &, const NotificationText &) = default;
};

/// What a notification says in place of a message that the account keeps off the screen.
inline constexpr const char *kNeutralNotificationBody = "New message";

/// The words for a message of the chat `chat`. Without `showPreview`, nothing of the message
/// shows, neither its text nor its sender: the chat's title and kNeutralNotificationBody alone.
NotificationText notificationTextOf(const SessionState &state, ChatId chat, const TelegramMessage &message,
                                    bool showPreview);

} // namespace corvelle
