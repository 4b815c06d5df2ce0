// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/scope/async_value.h"
#include "features/telegram/domain/connection_state.h"

#include <QString>

namespace corvelle {

/// What the screens' connection line says for a state: "Waiting for network…", "Connecting…",
/// "Connecting to proxy…" or "Updating…"; empty once connected, and for a state that cannot be
/// read.
QString connectionStatusText(ConnectionState state);

/// The same for the connection state as connectionProvider gives it; empty before TDLib has
/// reported one.
QString connectionStatusText(const AsyncValue<ConnectionState> &latest);

} // namespace corvelle
