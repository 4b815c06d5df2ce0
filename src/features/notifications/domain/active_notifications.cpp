// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/domain/active_notifications.h"

namespace corvelle {

ActiveNotifications::Change ActiveNotifications::apply(const NotificationEvent &event)
{
    return std::visit([this](const auto &e) { return _apply(e); }, event);
}

ActiveNotifications::Change ActiveNotifications::_apply(const session_event::NotificationGroupChanged &event)
{
    Change change;
    Group &group = _groups[event.groupId];
    group.kind = event.kind;
    group.chat = event.chatId;
    group.totalCount = event.totalCount;
    for (const NotificationId id : event.removedIds)
        if (group.notifications.erase(id) > 0)
            change.removed.push_back({event.groupId, id});
    for (const TelegramNotification &notification : event.added) {
        group.notifications[notification.id] = notification;
        change.added.push_back({{event.groupId, notification.id},
                                event.chatId,
                                notification,
                                event.soundEnabled && !notification.isSilent});
    }
    if (group.notifications.empty())
        _groups.erase(event.groupId);
    return change;
}

ActiveNotifications::Change ActiveNotifications::_apply(const session_event::ActiveNotifications &event)
{
    std::map<NotificationGroupId, Group> listed;
    for (const TelegramNotificationGroup &group : event.groups) {
        Group &kept = listed[group.id];
        kept.kind = group.kind;
        kept.chat = group.chatId;
        kept.totalCount = group.totalCount;
        for (const TelegramNotification &notification : group.notifications)
            kept.notifications[notification.id] = notification;
        if (kept.notifications.empty())
            listed.erase(group.id);
    }
    // What TDLib no longer lists went; what it lists was there before this run.
    Change change;
    for (const auto &[groupId, group] : _groups) {
        const auto still = listed.find(groupId);
        for (const auto &[id, notification] : group.notifications)
            if (still == listed.end() || !still->second.notifications.contains(id))
                change.removed.push_back({groupId, id});
    }
    _groups = std::move(listed);
    return change;
}

ActiveNotifications::Change ActiveNotifications::_apply(const session_event::NotificationChanged &event)
{
    Change change;
    const auto group = _groups.find(event.groupId);
    if (group == _groups.end())
        return change;
    const auto found = group->second.notifications.find(event.notification.id);
    // A change of a notification that is not active (withdrawn meanwhile) shows nothing.
    if (found == group->second.notifications.end())
        return change;
    found->second = event.notification;
    change.changed.push_back(
        {{event.groupId, event.notification.id}, group->second.chat, event.notification, !event.notification.isSilent});
    return change;
}

const ActiveNotifications::Group *ActiveNotifications::group(NotificationGroupId id) const
{
    const auto found = _groups.find(id);
    return found != _groups.end() ? &found->second : nullptr;
}

std::size_t ActiveNotifications::size() const
{
    std::size_t count = 0;
    for (const auto &[id, group] : _groups)
        count += group.notifications.size();
    return count;
}

} // namespace corvelle
