// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_types.h"

#include <cstdint>
#include <optional>
#include <vector>

// TDLib's notifications in the program's own terms. TDLib decides which messages notify, by the
// account's settings (muted chats, mentions and replies that notify in muted chats all the same,
// silent messages, previews), keeps the active ones and withdraws them once they are read or
// deleted; the program only shows what it is told.

namespace corvelle {

using NotificationId = std::int32_t;
using NotificationGroupId = std::int32_t;

/// What a group of notifications gathers: a chat's ordinary messages, or its mentions and replies
/// to the user (which notify even in a muted chat), a new secret chat, or calls.
enum class NotificationGroupKind : std::uint8_t { Messages, Mentions, SecretChat, Calls };

/// One active notification.
struct TelegramNotification {
    NotificationId id = 0;
    /// Seconds since the epoch.
    std::int64_t date = 0;
    /// Shown without a sound (the sender sent it silently, say).
    bool isSilent = false;
    /// The message that it tells of; nothing for a notification of another kind.
    std::optional<TelegramMessage> message;
    /// Whether the message's content may be shown: false when the account keeps it off the
    /// screen.
    bool showPreview = false;
    friend bool operator==(const TelegramNotification &, const TelegramNotification &) = default;
};

/// A group of active notifications, as TDLib lists them at the start.
struct TelegramNotificationGroup {
    NotificationGroupId id = 0;
    NotificationGroupKind kind = NotificationGroupKind::Messages;
    ChatId chatId = 0;
    /// How many notifications the group has, which may be more than TDLib keeps active.
    std::int32_t totalCount = 0;
    /// In the order of their ids, the newest last.
    std::vector<TelegramNotification> notifications;
    friend bool operator==(const TelegramNotificationGroup &, const TelegramNotificationGroup &) = default;
};

} // namespace corvelle
