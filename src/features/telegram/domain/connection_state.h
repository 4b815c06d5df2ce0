// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

} // namespace corvelle
