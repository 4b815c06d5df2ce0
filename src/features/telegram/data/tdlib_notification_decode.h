// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"
#include "features/telegram/domain/session_event.h"

#include <optional>

namespace corvelle {

// TDLib's notification updates ("updateNotificationGroup", "updateActiveNotifications",
// "updateNotification") read into the session's events. Each gives nothing for an update that
// lacks what it must hold (a group's id, a notification's id); a notification in it that lacks
// its id is left out, the rest of the update kept. Never raises, whatever the update holds.

std::optional<SessionEvent> decodeNotificationGroupUpdate(const JsonObject &update);
std::optional<SessionEvent> decodeActiveNotificationsUpdate(const JsonObject &update);
std::optional<SessionEvent> decodeNotificationUpdate(const JsonObject &update);

} // namespace corvelle
