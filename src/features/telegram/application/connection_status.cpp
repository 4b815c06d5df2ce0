// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/application/connection_status.h"

namespace corvelle {

// Maps a connection state to its display text; the overload below unwraps a provider's value and
// passes it here, so the wording is kept in one place.
QString connectionStatusText(ConnectionState state)
{
    switch (state) {
    case ConnectionState::WaitingForNetwork:
        return QStringLiteral("Waiting for network…");
    case ConnectionState::ConnectingToProxy:
        return QStringLiteral("Connecting to proxy…");
    case ConnectionState::Connecting:
        return QStringLiteral("Connecting…");
    case ConnectionState::Updating:
        return QStringLiteral("Updating…");
    case ConnectionState::Ready:
    case ConnectionState::Unknown:
        break;
    }
    // Ready and Unknown break out to here, as does any value without a case, since the switch has
    // no default.
    return QString();
}

QString connectionStatusText(const AsyncValue<ConnectionState> &latest)
{
    const std::optional<ConnectionState> &state = latest.value();
    return state ? connectionStatusText(*state) : QString();
}

} // namespace corvelle
