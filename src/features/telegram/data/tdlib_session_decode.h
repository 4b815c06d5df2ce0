// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"
#include "features/telegram/domain/session_event.h"

#include <optional>

namespace corvelle {

/// Reads one of TDLib's updates into the session event it stands for: the one place that knows
/// the names and forms of TDLib's chat, user, message, file, authorization and connection
/// updates. Nothing for an update that the session does not fold, or one about a chat, a user or
/// a file that names none. Lenient about the rest: a member that is missing or of another type
/// reads as empty. Never raises, whatever the update holds.
std::optional<SessionEvent> decodeSessionEvent(const JsonObject &update);

/// Reads TDLib's "message" object; nothing when it is not an object with an id.
std::optional<TelegramMessage> decodeMessage(const Json &message);

/// Reads TDLib's "chat" object; nothing when it is not an object with an id.
std::optional<TelegramChatInfo> decodeChat(const Json &chat);

} // namespace corvelle
