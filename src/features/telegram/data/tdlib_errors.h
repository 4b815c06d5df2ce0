// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <cstdint>
#include <string>

namespace corvelle {

/// TDLib's error as the program reads it: its code and message, and the rejection they name
/// (Telegram's error names that the sign-in requests and sending a message document, TDLib's two
/// forms of a flood wait, a slow mode's wait, TDLib's words for a proxy that fails, and code 406,
/// which must not be shown).
TdlibException tdlibExceptionFrom(std::int64_t code, std::string message);

/// The same, read from TDLib's "error" object; raises a TypeError when its code or message is
/// missing.
TdlibException tdlibExceptionFrom(JsonObjectView error);

} // namespace corvelle
