// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvelle {

/// The API id and API hash that identify the application to the Telegram service.
///
/// They are fixed when the program is built, from the CMake settings TELEGRAM_API_ID and
/// TELEGRAM_API_HASH (see the README), which the build checks for form. The values are used for
/// "setTdlibParameters" only; nothing prints, logs or stores them, so this type has no text form.
struct TelegramApiCredentials {
    std::int64_t apiId = 0;
    /// 32 lowercase hexadecimal characters.
    std::string apiHash;

    /// The credentials this program was built with, or nothing for a build without them.
    static std::optional<TelegramApiCredentials> fromBuild();
};

} // namespace corvelle
