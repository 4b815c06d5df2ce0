// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/data/tdlib_bridge.h"
#include "support/event_loop.h"
#include "support/fake_tdjson_control.h"
#include "support/manual_clock.h"
#include "support/task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvelle {

class TdlibBridgeTestAccess {
public:
    /// `timeout` nothing: no deadline.
    static QCoro::Task<JsonObject>
    sendForResult(TdlibBridge &bridge, const JsonObject &request,
                  std::optional<std::chrono::milliseconds> timeout = kTdlibRequestTimeout)
    {
        return bridge._sendForResult(request, timeout);
    }
    static std::size_t pendingRequests(const TdlibBridge &bridge) { return bridge._correlator->pendingCount(); }
    static std::weak_ptr<TdlibRequestDeadlines> deadlines(const TdlibBridge &bridge) { return bridge._deadlines; }
};

namespace testing {

inline const TelegramApiCredentials kTestCredentials{12345, "0123456789abcdef0123456789abcdef"};

/// A bridge over the fake TDLib, with a data directory of its own.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        bridge = std::make_unique<TdlibBridge>(kTestCredentials);
    }

    void TearDown() override { stopBridge(); }

    /// Stops the receive thread without waiting for the receive time-out.
    void stopBridge()
    {
        if (!bridge)
            return;
        awaitTask(bridge->dispose());
        fake.interruptReceive();
        bridge.reset();
    }

    /// Replaces the bridge with one whose requests time out on `clock`.
    void useManualClock()
    {
        stopBridge();
        bridge = std::make_unique<TdlibBridge>(kTestCredentials, clock);
    }

    void initialize() { ASSERT_FALSE(awaitTask(bridge->initialize()).error); }

    /// Collects every update published from now on.
    std::shared_ptr<std::vector<TelegramUpdate>> collectUpdates()
    {
        auto seen = std::make_shared<std::vector<TelegramUpdate>>();
        subscriptions.push_back(bridge->updates().listen([seen](const TelegramUpdate &u) { seen->push_back(u); }));
        return seen;
    }

    /// Collects the authorization step of every state the session takes from now on.
    std::shared_ptr<std::vector<AuthorizationStep>> collectSteps()
    {
        auto steps = std::make_shared<std::vector<AuthorizationStep>>();
        sessionSubscriptions.push_back(
            bridge->session()->subscribe([steps](const SessionChange &change, const SessionState &state) {
                if (std::holds_alternative<session_change::Authorization>(change))
                    steps->push_back(state.authorization.step);
            }));
        return steps;
    }

    QCoro::Task<JsonObject> sendForResult(const JsonObject &request,
                                          std::optional<std::chrono::milliseconds> timeout = kTdlibRequestTimeout)
    {
        return TdlibBridgeTestAccess::sendForResult(*bridge, request, timeout);
    }

    QTemporaryDir dataHome;
    FakeTdjson fake;
    ManualClock clock;
    std::unique_ptr<TdlibBridge> bridge;
    std::vector<StreamSubscription<TelegramUpdate>> subscriptions;
    std::vector<SessionStore::Subscription> sessionSubscriptions;
};

} // namespace testing
} // namespace corvelle
