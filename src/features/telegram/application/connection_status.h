#pragma once

#include "core/scope/async_value.h"
#include "features/telegram/domain/connection_state.h"

#include <QString>

namespace corvelle {

/// What the screens' connection line says for a state: "Waiting for network…", "Connecting…",
/// "Connecting to proxy…" or "Updating…"; empty once connected, and for a state that cannot be
/// read.
QString connectionStatusText(ConnectionState state);

/// The same for the latest connection update (connectionUpdatesProvider); empty before TDLib has
/// reported any.
QString connectionStatusText(const AsyncValue<TelegramUpdate> &latest);

} // namespace corvelle
