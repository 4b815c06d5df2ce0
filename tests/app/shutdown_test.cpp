// SPDX-License-Identifier: GPL-3.0-or-later
// The exit after the window has closed: TDLib's client closed (or given up on in time), the scope
// disposed, and the bridge destroyed, its receive thread joined, before shutDown returns.
#include "app/shutdown.h"
#include "core/async/background_work.h"
#include "core/async/completer.h"
#include "features/telegram/application/telegram_providers.h"
#include "support/app_harness.h"
#include "support/fake_tdjson_control.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

struct ShutdownCase {
    const char *name;
    QString initialRoute;   // "/auth" starts the client, "/" stays on the welcome screen
    bool tdlibAnswersClose; // with "authorizationStateClosing", "authorizationStateClosed"
    std::chrono::milliseconds closeTimeout;
    ClientClose expected;
    std::size_t closeRequests;
};

TEST(Shutdown, ClosesTheStartedClientAndLeavesNoBridgeBehind)
{
    const ShutdownCase cases[] = {
        // A long time-out: only TDLib's answer can end the wait in time for the test.
        {"answered", QStringLiteral("/auth"), true, 60s, ClientClose::Closed, 1},
        {"never answered", QStringLiteral("/auth"), false, 200ms, ClientClose::TimedOut, 1},
        {"no client", QStringLiteral("/"), true, 60s, ClientClose::NotStarted, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dataHome;
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        FakeTdjson fake;
        fake.setResponder([&fake, &c](const Json &request) {
            const std::string type = request.value("@type", "");
            if (type == "setLogVerbosityLevel")
                fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
            else if (type == "setTdlibParameters") {
                fake.pushObject(authorizationState("authorizationStateWaitPhoneNumber"));
                fake.pushObject({{"@type", "ok"}, {"@extra", request["@extra"]}});
            } else if (type == "close" && c.tdlibAnswersClose) {
                fake.pushObject(authorizationState("authorizationStateClosing"));
                fake.pushObject(authorizationState("authorizationStateClosed"));
            }
        });

        // The program's own service provider, so that the scope disposes the bridge as it does
        // in the program.
        AppHarness app({.initialRoute = c.initialRoute});
        std::weak_ptr<TelegramService> service;
        if (c.initialRoute == "/auth") {
            // TDLib's first state is on screen: the phone form, or the developer message in a
            // build without credentials.
            ASSERT_TRUE(runUntil([&] { return shownBody(app) != "placeholder"; }));
            service = app.scope().readIfCreated(telegramServiceProvider).value_or(nullptr);
            ASSERT_FALSE(service.expired());
        }

        // The receive thread is blocked in td_receive here: in the "never answered" case it
        // waits out its full 2 s before it sees the stop, and the exit joins it.
        QElapsedTimer elapsed;
        elapsed.start();
        const ClientClose outcome = shutDown(std::move(app.window), c.closeTimeout);
        // The exit's bound: the close's wait, then at most one receive time-out for the join
        // (and a margin for a loaded machine, not a speed goal).
        if (c.closeTimeout < 1s) {
            EXPECT_LT(elapsed.elapsed(), (c.closeTimeout + 2s + 2s).count());
        }

        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(fake.sentOfType("close").size(), c.closeRequests);
        // The bridge's destructor joins the receive thread, so nothing of ours is left in TDLib.
        EXPECT_TRUE(service.expired());
        EXPECT_EQ(backgroundWork::pending(), 0u);
    }
}

TEST(Shutdown, AsksWhateverServiceTheScopeMadeToCloseItsClient)
{
    for (const ClientClose answer : {ClientClose::Closed, ClientClose::TimedOut}) {
        auto service = std::make_shared<FakeTelegramService>();
        service->closeOutcome = answer;
        AppHarness app({.initialRoute = QStringLiteral("/auth"), .service = service});
        ASSERT_EQ(app.serviceCreations, 1);
        EXPECT_EQ(shutDown(std::move(app.window), 1234ms), answer);
        EXPECT_EQ(service->closeClientCalls(), std::vector<std::chrono::milliseconds>{1234ms});
    }
}

TEST(Shutdown, BackgroundWorkIsAwaitedWithinItsBound)
{
    // Work that ends on a later turn of the event loop is waited for.
    Completer<bool> later;
    backgroundWork::start([](Completer<bool> done) -> QCoro::Task<> { co_await done; }(later), "test work");
    EXPECT_EQ(backgroundWork::pending(), 1u);
    QTimer::singleShot(0, [later]() mutable { later.complete(true); });
    EXPECT_TRUE(backgroundWork::waitUntilDone(10s));
    EXPECT_EQ(backgroundWork::pending(), 0u);

    // Work that does not end holds the exit up only until the bound.
    Completer<bool> never;
    backgroundWork::start([](Completer<bool> done) -> QCoro::Task<> { co_await done; }(never), "test work");
    EXPECT_FALSE(backgroundWork::waitUntilDone(50ms));
    EXPECT_EQ(backgroundWork::pending(), 1u);
    never.complete(true); // lets it end, so that no other test sees it
    EXPECT_EQ(backgroundWork::pending(), 0u);
}

} // namespace
} // namespace corvelle::testing
