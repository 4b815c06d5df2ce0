// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_authorization.h"

#include "features/telegram/data/lenient_json.h"

#include <string_view>
#include <utility>

namespace corvelle {

namespace {

constexpr std::string_view kConnectionUpdate = "updateConnectionState";

constexpr std::pair<std::string_view, ConnectionState> kConnectionStates[] = {
    {"connectionStateWaitingForNetwork", ConnectionState::WaitingForNetwork},
    {"connectionStateConnectingToProxy", ConnectionState::ConnectingToProxy},
    {"connectionStateConnecting", ConnectionState::Connecting},
    {"connectionStateUpdating", ConnectionState::Updating},
    {"connectionStateReady", ConnectionState::Ready},
};

} // namespace

bool isConnectionUpdate(const TelegramUpdate &update)
{
    return update.type() == kConnectionUpdate;
}

ConnectionState connectionStateOf(const TelegramUpdate &update)
{
    if (!isConnectionUpdate(update))
        return ConnectionState::Unknown;
    const std::string name = stringAt(objectAt(&update.raw().json(), "state"), "@type");
    for (const auto &[tdlibName, value] : kConnectionStates)
        if (name == tdlibName)
            return value;
    return ConnectionState::Unknown;
}

} // namespace corvelle
