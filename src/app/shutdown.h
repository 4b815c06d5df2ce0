// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/screen.h"
#include "features/telegram/domain/telegram_service.h"

#include <chrono>
#include <memory>

namespace corvelle {

/// How long the exit waits for TDLib to close its client.
inline constexpr std::chrono::milliseconds kTdlibCloseTimeout{5000};

/// Takes the program down after its window has closed, in the order that leaves TDLib's
/// database whole and no thread of ours inside TDLib when the process ends:
///
/// 1. The screens go, so that nothing reacts to what follows.
/// 2. If the scope made a TelegramService, the user's online status goes offline (when the scope
///    made an OnlinePresence), the service is asked to close its client, and the event loop runs
///    until TDLib reports it closed or `closeTimeout` has passed.
/// 3. The window and its service scope go: the scope's disposal stops the bridge's receive
///    thread (at its next return from TDLib, within one receive time-out).
/// 4. The event loop runs until the disposals that the scope started have ended; the last of
///    them releases the bridge, whose destructor joins the receive thread.
///
/// Closing TDLib's client is the exit's business, not the scope's: a scope is disposed in tests
/// and elsewhere without a TDLib that answers "close", and the bridge's disposal stays as quick
/// as its contract says.
///
/// Gives what became of the client: NotStarted also when no service was made (the window closed
/// before the sign-in screen).
ClientClose shutDown(std::unique_ptr<ScopeHost> window, std::chrono::milliseconds closeTimeout = kTdlibCloseTimeout);

} // namespace corvelle
