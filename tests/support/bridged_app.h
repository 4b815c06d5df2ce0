// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "support/event_loop.h"
#include "support/fake_tdjson_control.h"
#include "support/task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace corvelle::testing {

/// The whole program in one process, over the real bridge and the fake TDLib (`fake`), in a data
/// folder of its own: a test plays TDLib on `fake`, then startApp opens the window. The bridge's
/// requests wait on the scope's clock (app->clock). At the end the window goes first, then the
/// bridge, so that nothing holds it (or its receive thread) past the test.
class BridgedAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        // A receive thread of an earlier test's bridge would take what this test's TDLib sends.
        fake.interruptReceive();
        ASSERT_TRUE(runUntil([&] { return fake.receivingThreads() == 0; })) << "an earlier bridge still receives";
    }

    void TearDown() override
    {
        app.reset();
        if (bridge) {
            awaitTask(bridge->dispose());
            fake.interruptReceive();
            EXPECT_TRUE(runUntil([&] { return bridge.use_count() == 1; }));
        }
        bridge.reset();
    }

    /// Opens the window at the signed-in screens, with a bridge made on the scope's clock.
    void startApp()
    {
        app.emplace(AppHarness::Options{.initialRoute = QStringLiteral("/main"),
                                        .createService =
                                            [this] {
                                                bridge = std::make_shared<TdlibBridge>(kCredentials, *_clock);
                                                follow(bridge->initialize());
                                                return bridge;
                                            },
                                        .prepareScope = [this](ServiceScope &scope) { _clock = &scope.clock(); }});
    }

    /// Credentials of the form TDLib takes; the fake checks nothing of them.
    static inline const TelegramApiCredentials kCredentials{12345, "0123456789abcdef0123456789abcdef"};

    QTemporaryDir dataHome;
    FakeTdjson fake;
    std::shared_ptr<TdlibBridge> bridge;
    std::optional<AppHarness> app;

private:
    Clock *_clock = nullptr;
};

} // namespace corvelle::testing
