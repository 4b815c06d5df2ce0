#include "app/shutdown.h"

#include "core/async/background_work.h"
#include "features/telegram/application/telegram_providers.h"
#include "features/telegram/data/tdlib_bridge.h"

#include <QCoro/QCoroTask>
#include <QtGlobal>

namespace corvelle {

namespace {

/// The bridge's disposal ends within a few turns of the event loop and its destructor within one
/// receive time-out; this bound only keeps a fault from hanging the exit.
constexpr std::chrono::milliseconds disposalTimeout{10000};

} // namespace

TdlibClientClose shutDown(std::unique_ptr<ScopeHost> window, std::chrono::milliseconds closeTimeout)
{
    window->hide();
    window->removeScreens();

    TdlibClientClose outcome = TdlibClientClose::NotStarted;
    {
        // Held only here: once the scope is gone, the bridge's disposal must be its last owner.
        const auto service = window->scope().readIfCreated(telegramServiceProvider);
        const auto bridge = service ? std::dynamic_pointer_cast<TdlibBridge>(*service) : nullptr;
        if (bridge && bridge->isInitialized()) {
            outcome = QCoro::waitFor(bridge->closeClient(closeTimeout)) ? TdlibClientClose::Closed
                                                                        : TdlibClientClose::TimedOut;
        }
    }
    if (outcome == TdlibClientClose::TimedOut)
        qWarning("TDLib did not close its client within %lld ms; ending anyway.",
                 static_cast<long long>(closeTimeout.count()));

    window.reset();
    if (!backgroundWork::waitUntilDone(disposalTimeout))
        qWarning("%zu disposals did not end in time.", backgroundWork::pending());
    return outcome;
}

} // namespace corvelle
