#pragma once

#include "core/ui/screen.h"

#include <chrono>
#include <memory>

namespace corvelle {

/// What became of the TDLib client when the program ended.
enum class TdlibClientClose {
    /// No client was started (the window closed before the sign-in screen): nothing to close.
    NotStarted,
    /// TDLib reported "authorizationStateClosed": its database was left whole.
    Closed,
    /// TDLib did not report it in time; the program ended anyway.
    TimedOut,
};

/// How long the exit waits for TDLib to close its client.
inline constexpr std::chrono::milliseconds tdlibCloseTimeout{5000};

/// Takes the program down after its window has closed, in the order that leaves TDLib's
/// database whole and no thread of ours inside TDLib when the process ends:
///
/// 1. The screens go, so that nothing reacts to what follows.
/// 2. If a TDLib client was started, TDLib is asked to "close" it, and the event loop runs until
///    TDLib reports "authorizationStateClosed" or `closeTimeout` has passed.
/// 3. The window and its service scope go: the scope's disposal stops the bridge's receive
///    thread (at its next return from TDLib, within one receive time-out).
/// 4. The event loop runs until the disposals that the scope started have ended; the last of
///    them releases the bridge, whose destructor joins the receive thread.
///
/// Closing TDLib's client is the exit's business, not the scope's: a scope is disposed in tests
/// and elsewhere without a TDLib that answers "close", and the bridge's disposal stays as quick
/// as its contract says.
TdlibClientClose shutDown(std::unique_ptr<ScopeHost> window,
                          std::chrono::milliseconds closeTimeout = tdlibCloseTimeout);

} // namespace corvelle
