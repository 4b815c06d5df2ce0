// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_notification_decode.h"

#include "features/telegram/data/lenient_json.h"
#include "features/telegram/data/tdlib_session_decode.h"

#include <limits>
#include <string_view>

namespace corvelle {

namespace {

/// A 32-bit id, or nothing when it is missing, out of range or not positive.
std::optional<std::int32_t> idAt(const Json *object, const char *key)
{
    const auto value = int64MemberAt(object, key);
    if (!value || *value <= 0 || *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::int32_t groupCountAt(const Json *object, const char *key)
{
    const auto value = int64MemberAt(object, key);
    if (!value || *value < 0 || *value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(*value);
}

NotificationGroupKind groupKindOf(const Json *type)
{
    const std::string name = stringAt(type, "@type");
    if (name == "notificationGroupTypeMentions")
        return NotificationGroupKind::Mentions;
    if (name == "notificationGroupTypeSecretChat")
        return NotificationGroupKind::SecretChat;
    if (name == "notificationGroupTypeCalls")
        return NotificationGroupKind::Calls;
    // Messages, and a kind that this program does not know: shown as messages are, if at all.
    return NotificationGroupKind::Messages;
}

/// TDLib's "notification"; nothing without an id.
std::optional<TelegramNotification> notificationOf(const Json &json)
{
    const auto id = idAt(&json, "id");
    if (!id)
        return std::nullopt;
    TelegramNotification read;
    read.id = *id;
    read.date = int64MemberAt(&json, "date").value_or(0);
    read.isSilent = boolAt(&json, "is_silent");
    const Json *type = objectAt(&json, "type");
    if (stringAt(type, "@type") == "notificationTypeNewMessage") {
        if (const Json *message = objectAt(type, "message"))
            read.message = decodeMessage(*message);
        // Missing reads as false: the text stays off the screen unless TDLib says it may show.
        read.showPreview = boolAt(type, "show_preview");
    }
    return read;
}

std::vector<TelegramNotification> notificationsOf(const Json *list)
{
    std::vector<TelegramNotification> read;
    if (!list || !list->is_array())
        return read;
    read.reserve(list->size());
    for (const Json &item : *list)
        if (auto notification = notificationOf(item))
            read.push_back(std::move(*notification));
    return read;
}

std::vector<NotificationId> idsOf(const Json *list)
{
    std::vector<NotificationId> read;
    if (!list || !list->is_array())
        return read;
    read.reserve(list->size());
    for (const Json &item : *list)
        if (item.is_number_integer() && item.get<std::int64_t>() > 0
            && item.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max())
            read.push_back(item.get<NotificationId>());
    return read;
}

} // namespace

std::optional<SessionEvent> decodeNotificationGroupUpdate(const JsonObject &update)
{
    const Json *json = &update.json();
    const auto groupId = idAt(json, "notification_group_id");
    if (!groupId)
        return std::nullopt;
    session_event::NotificationGroupChanged event;
    event.groupId = *groupId;
    event.kind = groupKindOf(objectAt(json, "type"));
    event.chatId = int64MemberAt(json, "chat_id").value_or(0);
    event.settingsChatId = int64MemberAt(json, "notification_settings_chat_id").value_or(event.chatId);
    // TDLib names the sound to play, 0 when the chat's sound is off.
    event.soundEnabled = int64MemberAt(json, "notification_sound_id").value_or(-1) != 0;
    event.totalCount = groupCountAt(json, "total_count");
    event.added = notificationsOf(memberAt(json, "added_notifications"));
    event.removedIds = idsOf(memberAt(json, "removed_notification_ids"));
    return event;
}

std::optional<SessionEvent> decodeActiveNotificationsUpdate(const JsonObject &update)
{
    const Json *groups = memberAt(&update.json(), "groups");
    if (!groups || !groups->is_array())
        return std::nullopt;
    session_event::ActiveNotifications event;
    event.groups.reserve(groups->size());
    for (const Json &group : *groups) {
        const auto id = idAt(&group, "id");
        if (!id)
            continue;
        event.groups.push_back({*id, groupKindOf(objectAt(&group, "type")),
                                int64MemberAt(&group, "chat_id").value_or(0), groupCountAt(&group, "total_count"),
                                notificationsOf(memberAt(&group, "notifications"))});
    }
    return event;
}

std::optional<SessionEvent> decodeNotificationUpdate(const JsonObject &update)
{
    const Json *json = &update.json();
    const auto groupId = idAt(json, "notification_group_id");
    const Json *notification = objectAt(json, "notification");
    if (!groupId || !notification)
        return std::nullopt;
    auto read = notificationOf(*notification);
    if (!read)
        return std::nullopt;
    return session_event::NotificationChanged{*groupId, std::move(*read)};
}

} // namespace corvelle
