// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The fake TDLib's notifications (fake_tdjson_notifications.cpp), for the fake library's own
// entry points (fake_tdjson.cpp).

namespace fake_tdjson {

/// Turns the notifications on or off, forgetting everything they followed.
void emulateNotifications(bool on);
/// Sees a request that the program sent (the notification options).
void seeRequest(std::string_view request);
/// Sees an update on its way to the program: the notification updates that TDLib would send
/// after it, in order.
std::vector<std::string> notificationsAfter(std::string_view update);

} // namespace fake_tdjson
