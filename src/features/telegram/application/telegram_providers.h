// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/scope/provider.h"
#include "features/telegram/domain/authorization_details.h"
#include "features/telegram/domain/telegram_service.h"

#include <memory>
#include <variant>

namespace corvelle {

class TdlibBridge;

/// Lets go of a bridge whose scope went: disposes it without anybody waiting, except the
/// program's exit (background_work.h). A client that refused to start is closed first, so that
/// TDLib does not keep it to the end.
void releaseTdlibBridge(std::shared_ptr<TdlibBridge> bridge);

/// The one TelegramService of the scope: a TdlibBridge, which loads TDLib when it is made. A
/// library that cannot be loaded is an argument error, never retried; whatever observes the
/// service then fails with a DependencyError. Disposing the value starts the bridge's dispose.
extern const Provider<std::shared_ptr<TelegramService>> telegramServiceProvider;

/// Whether the user had a say in how the last session ended: the sign-in screen tells them when
/// they did not ("You were signed out."). It outlives the clients (it depends on nothing), so
/// what happened to the client before is known when the next one starts.
class SessionEnding {
public:
    /// The user asked to end the session (signing out, or giving up a half-made sign-in): the
    /// close that follows is theirs.
    void userSignsOut() { _userAsked = true; }
    /// TDLib refused the user's sign-out, and the session goes on: a close that comes later is
    /// not theirs.
    void signOutRefused() { _userAsked = false; }
    /// A closed client is being replaced by a new one: its session ended unasked unless the user
    /// asked for it. The new client starts with no request of the user's.
    void clientReplaced()
    {
        _endedUnasked = !_userAsked;
        _userAsked = false;
    }
    /// The last client's session ended without the user asking, and nobody has signed in since.
    bool endedUnasked() const { return _endedUnasked; }
    /// Signing in went on past the phone number: the notice has served.
    void acknowledge() { _endedUnasked = false; }

private:
    bool _userAsked = false;
    bool _endedUnasked = false;
};

/// The one SessionEnding of the scope.
extern const Provider<std::shared_ptr<SessionEnding>> sessionEndingProvider;

/// Starts the TDLib client: completes once the service's initialize has. Outside failures are
/// retried on the same service.
extern const FutureProvider<std::monostate> telegramInitializationProvider;

/// Where signing in stands, from the session: its data is the current authorization state,
/// then each new one; it is loading until TDLib has sent the first. Read it whenever: the session
/// keeps the state from the client's start.
extern const StreamProvider<AuthorizationDetails> authorizationProvider;

/// How TDLib's connection to Telegram stands, from the session in the same way: loading until
/// TDLib has reported a state.
extern const StreamProvider<ConnectionState> connectionProvider;

/// The session store of the scope's service: the chats, their lists, users and files as TDLib
/// has reported them.
extern const Provider<std::shared_ptr<SessionStore>> sessionProvider;

} // namespace corvelle
