// SPDX-License-Identifier: GPL-3.0-or-later
// Work still waiting when the window's scope goes: the chat list loads and requests of the bridge
// outlive both the scope and the bridge, and end without touching either: a request by its own
// time-out, a load (which has none, since TDLib keeps it until the network is there) once the
// bridge has gone.
#include "core/error/errors.h"
#include "support/app_harness.h"
#include "support/message_capture.h"

#include "../features/telegram/data/bridge_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

TEST(Lifetimes, DisposingTheScopeWhileChatListLoadsAndRequestsWaitEndsCleanly)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    MessageCapture console;
    FakeTdjson fake;
    // The bridge's clock: requests time out only when the test steps it.
    ManualClock clock;
    // TDLib answers no request: the chat list screen's first load waits, as does the test's.
    std::weak_ptr<TdlibBridge> bridge;
    std::weak_ptr<TdlibRequestDeadlines> deadlines;
    // Besides the chat list screen's own load, whose end nobody hears of, a second load that the
    // test follows.
    std::shared_ptr<Outcome<ChatsLoaded>> load;
    std::vector<std::shared_ptr<Outcome<JsonObject>>> requests;
    const std::vector<std::chrono::milliseconds> timeouts = {50ms, 300ms, 2000ms};
    {
        AppHarness app({.initialRoute = QStringLiteral("/main"), .createService = [&] {
                            auto made = std::make_shared<TdlibBridge>(kTestCredentials, clock);
                            follow(made->initialize());
                            bridge = made;
                            return made;
                        }});
        ASSERT_TRUE(runUntil([&] { return fake.sentOfType("loadChats").size() == 1; })) << "the screen's load waits";
        auto live = bridge.lock();
        ASSERT_TRUE(live);
        load = follow(live->request(telegram_request::LoadChats{ChatListRef::main(), 50}));
        ASSERT_EQ(fake.sentOfType("loadChats").size(), 2u) << "the second load waits";
        for (const auto timeout : timeouts)
            requests.push_back(
                follow(TdlibBridgeTestAccess::sendForResult(*live, JsonObject(Json{{"@type", "getOption"}}), timeout)));
        EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*live), 5u);
        deadlines = TdlibBridgeTestAccess::deadlines(*live);
        live.reset();
        app.window.reset(); // the screens, then the scope, go
    }

    // The bridge goes once its disposal has run: the receive thread stopped and joined. The
    // loads, which wait without a time-out, end then: no answer can reach them any more.
    ASSERT_TRUE(runUntil([&] { return bridge.expired(); }, 5s));
    ASSERT_TRUE(runUntil([&] { return load->done; }));
    EXPECT_EQ(errorText(load->error), "TdlibException(500, Request aborted)");
    const auto sentByTheBridge = fake.sentTexts().size();
    const auto reportedBefore = console.messages().size();
    ASSERT_FALSE(deadlines.expired()) << "the waiting requests hold their time-outs";

    // Each request ends at its own time-out, on the clock, and the loads at theirs.
    std::chrono::milliseconds elapsed{0};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        clock.advance(timeouts[i] - elapsed - 1ms);
        EXPECT_FALSE(requests[i]->done) << "ended early";
        clock.advance(1ms);
        elapsed = timeouts[i];
        ASSERT_TRUE(requests[i]->done);
        EXPECT_EQ(errorText(requests[i]->error), "TimeoutException: TDLib request timed out: getOption");
    }
    // The screen's load ended too: nothing waits on the time-outs any longer, and nothing that
    // ended went on to use the gone bridge (AddressSanitizer watches every access).
    EXPECT_TRUE(deadlines.expired()) << "a request still waits";
    EXPECT_EQ(clock.pendingTimers(), 0u);
    drainEvents();
    EXPECT_EQ(fake.sentTexts().size(), sentByTheBridge) << "something was sent after the bridge went";
    const auto messages = console.messages();
    for (auto message = messages.begin() + reportedBefore; message != messages.end(); ++message)
        ADD_FAILURE() << "reported: " << message->text;
}

} // namespace
} // namespace corvelle::testing
