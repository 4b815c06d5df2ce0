/*
 * Turns a TDLib update into a ConnectionState by checking the update's type, then its "state"
 * object, then that object's "@type", and looking the name up in a table. A check that fails ends
 * in Unknown, so callers need not test the update first.
 */
#include "features/telegram/domain/connection_state.h"

#include <string_view>
#include <utility>

namespace corvelle {

namespace {

constexpr std::string_view kConnectionUpdate = "updateConnectionState";

constexpr std::pair<std::string_view, ConnectionState> kStates[] = {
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
    const Json *state = update.raw().view().find("state");
    if (!state || !state->is_object())
        return ConnectionState::Unknown;
    const auto type = state->find("@type");
    if (type == state->end() || !type->is_string())
        return ConnectionState::Unknown;
    // The is_string test has to come first, because get_ref to a string is valid only on a string
    // value. The name is borrowed from the update.
    const auto &name = type->get_ref<const std::string &>();
    for (const auto &[tdlibName, value] : kStates)
        if (name == tdlibName)
            return value;
    return ConnectionState::Unknown;
}

} // namespace corvelle
