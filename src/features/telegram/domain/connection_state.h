#pragma once

#include "features/telegram/domain/telegram_update.h"

namespace corvelle {

/// How TDLib's connection to Telegram stands ("updateConnectionState").
enum class ConnectionState {
    /// A state that cannot be read, or one that a later TDLib adds.
    Unknown,
    WaitingForNetwork,
    ConnectingToProxy,
    Connecting,
    /// Connected, and fetching what changed while away.
    Updating,
    Ready,
};

/// Whether `update` is TDLib's "updateConnectionState".
bool isConnectionUpdate(const TelegramUpdate &update);

/// The state that a connection update reports: the "@type" of its "state" object. Unknown for any
/// other update or a state that cannot be read; never raises.
ConnectionState connectionStateOf(const TelegramUpdate &update);

} // namespace corvelle
