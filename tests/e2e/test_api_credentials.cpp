// SPDX-License-Identifier: GPL-3.0-or-later
// The credentials of corvelle_e2e: well-formed and fake. The pinned TDLib accepts them and
// reaches the phone number form without any network; Telegram's servers would refuse them.
//
// This definition replaces the build's own (build_api_credentials.cpp in corvelle_core): an
// object file of the executable comes first, so the linker never takes the library's member
// that holds the other definition.
#include "core/config/telegram_api_credentials.h"

namespace corvelle {

std::optional<TelegramApiCredentials> TelegramApiCredentials::fromBuild()
{
    return TelegramApiCredentials{94575, "0123456789abcdef0123456789abcdef"};
}

} // namespace corvelle
