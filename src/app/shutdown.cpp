// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shutdown.h"

#include "app/app_log.h"
#include "app/online_presence.h"
#include "core/async/background_work.h"
#include "features/telegram/application/telegram_providers.h"

#include <QCoro/QCoroTask>
#include <QtGlobal>

namespace corvelle {

namespace {

/// The bridge's disposal ends within a few turns of the event loop and its destructor within one
/// receive time-out; this bound only keeps a fault from hanging the exit.
constexpr std::chrono::milliseconds kDisposalTimeout{10000};

} // namespace

ClientClose shutDown(std::unique_ptr<ScopeHost> window, std::chrono::milliseconds closeTimeout)
{
    window->hide();
    window->removeScreens();

    ClientClose outcome = ClientClose::NotStarted;
    {
        // Held only here: once the scope is gone, the bridge's disposal must be its last owner.
        const auto service = window->scope().readIfCreated(telegramServiceProvider);
        // Contacts see the user go offline now, not when Telegram notices the silence.
        if (const auto presence = window->scope().readIfCreated(onlinePresenceProvider); presence && *presence)
            (*presence)->goOffline();
        if (service && *service)
            outcome = QCoro::waitFor((*service)->closeClient(closeTimeout));
    }
    qCDebug(lcApp, "Shutting down: the client %s",
            outcome == ClientClose::Closed         ? "closed"
                : outcome == ClientClose::TimedOut ? "did not close in time"
                                                   : "was not started");
    if (outcome == ClientClose::TimedOut)
        qCWarning(lcApp, "TDLib did not close its client within %lld ms; ending anyway.",
                  static_cast<long long>(closeTimeout.count()));

    window.reset();
    if (!backgroundWork::waitUntilDone(kDisposalTimeout))
        qCWarning(lcApp, "%zu disposals did not end in time.", backgroundWork::pending());
    return outcome;
}

} // namespace corvelle
