// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_event.h"

#include <compare>
#include <map>
#include <vector>

namespace corvelle {

/// One notification among all: TDLib's ids of its group and of itself.
struct NotificationKey {
    NotificationGroupId group = 0;
    NotificationId id = 0;
    friend auto operator<=>(const NotificationKey &, const NotificationKey &) = default;
};

/// TDLib's active notifications, kept as its updates tell: the groups, each with its chat and
/// its notifications. Each update is turned into what changed for the desktop: the notifications
/// that came, the ones that went and the ones that changed. The ones that were active when the
/// program started (TDLib lists them first) are kept, but none of them counts as come: they were
/// shown when they came, and the program shows only what is new.
class ActiveNotifications {
public:
    /// A notification with its place.
    struct Item {
        NotificationKey key;
        ChatId chat = 0;
        TelegramNotification notification;
        /// Whether it may make a sound: not a silent one, nor one of a chat whose sound is off.
        bool audible = true;
        friend bool operator==(const Item &, const Item &) = default;
    };
    struct Change {
        std::vector<Item> added;
        std::vector<NotificationKey> removed;
        std::vector<Item> changed;
        friend bool operator==(const Change &, const Change &) = default;
    };
    struct Group {
        NotificationGroupKind kind = NotificationGroupKind::Messages;
        ChatId chat = 0;
        std::int32_t totalCount = 0;
        std::map<NotificationId, TelegramNotification> notifications;
    };

    Change apply(const NotificationEvent &event);

    /// The group, or null when it has no active notification.
    const Group *group(NotificationGroupId id) const;
    /// How many notifications are active, in all groups.
    std::size_t size() const;

private:
    Change _apply(const session_event::NotificationGroupChanged &event);
    Change _apply(const session_event::ActiveNotifications &event);
    Change _apply(const session_event::NotificationChanged &event);

    std::map<NotificationGroupId, Group> _groups;
};

} // namespace corvelle
