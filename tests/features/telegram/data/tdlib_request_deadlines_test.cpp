// SPDX-License-Identifier: GPL-3.0-or-later
// The request time-outs, on a clock the test steps one millisecond at a time.
#include "bridge_fixture.h"

#include "core/error/errors.h"

#include <gmock/gmock.h>

#include <map>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

/// When a request ended, on the clock, and how: the answer's type or the error's text.
struct Ending {
    std::optional<std::chrono::milliseconds> at;
    std::string outcome;
};

/// Waits for `request`, notes its ending in `ending`, then calls `then`, still inside the
/// resumption that ended the request.
QCoro::Task<> noteEnding(QCoro::Task<JsonObject> request, const ManualClock &clock, Ending &ending,
                         std::function<void()> then = {})
{
    try {
        const JsonObject answer = co_await std::move(request);
        ending.outcome = answer.typeName().value_or("<no type>");
    } catch (...) {
        ending.outcome = errorText(std::current_exception());
    }
    ending.at = clock.now();
    if (then)
        then();
}

JsonObject requestOf(const char *type)
{
    return JsonObject(Json{{"@type", type}});
}

std::string timedOut(const char *type)
{
    return std::string("TimeoutException: TDLib request timed out: ") + type;
}

TEST_F(BridgeTest, EachRequestTimesOutExactlyAtItsOwnDeadline)
{
    useManualClock();
    initialize();
    std::map<std::string, Ending> ended;
    // A sets the shared timer for 50 ms and is answered at once; B and C get no answer. When B
    // times out, its caller sends D, which sets the timer for 700 ms while C still waits for 300.
    noteEnding(sendForResult(requestOf("a"), 50ms), clock, ended["a"]);
    noteEnding(sendForResult(requestOf("b"), 200ms), clock, ended["b"],
               [&] { noteEnding(sendForResult(requestOf("d"), 500ms), clock, ended["d"]); });
    noteEnding(sendForResult(requestOf("c"), 300ms), clock, ended["c"]);
    fake.push(R"({"@type":"ok","@extra":"req0"})");
    ASSERT_TRUE(runUntil([&] { return ended["a"].at.has_value(); }));

    for (int step = 0; step < 1000; ++step)
        clock.advance(1ms);

    EXPECT_EQ(ended["a"].outcome, "ok");
    EXPECT_EQ(ended["a"].at, 0ms);
    const std::vector<std::tuple<const char *, std::chrono::milliseconds>> deadlines = {
        {"b", 200ms}, {"c", 300ms}, {"d", 700ms}};
    for (const auto &[type, deadline] : deadlines) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ended[type].outcome, timedOut(type));
        EXPECT_EQ(ended[type].at, deadline) << "neither early nor late";
    }
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no timer is left set with nothing waiting";
}

TEST_F(BridgeTest, ARequestWithoutADeadlineWaitsForItsAnswerHoweverLongItTakes)
{
    useManualClock();
    initialize();
    std::map<std::string, Ending> ended;
    // "history" waits for the network as TDLib keeps it; "usual" beside it still ends on time, and
    // "aborted" is ended only by the bridge's disposal.
    noteEnding(sendForResult(requestOf("history"), std::nullopt), clock, ended["history"]);
    noteEnding(sendForResult(requestOf("usual"), 10s), clock, ended["usual"]);
    noteEnding(sendForResult(requestOf("aborted"), std::nullopt), clock, ended["aborted"]);

    clock.advance(10s);
    EXPECT_EQ(ended["usual"].outcome, timedOut("usual"));
    EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing sets a timer for a request without a deadline";
    clock.advance(std::chrono::hours(24));
    EXPECT_FALSE(ended["history"].at.has_value());
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 2u);

    fake.push(R"({"@type":"messages","total_count":0,"messages":[],"@extra":"req0"})");
    ASSERT_TRUE(runUntil([&] { return ended["history"].at.has_value(); }));
    EXPECT_EQ(ended["history"].outcome, "messages");
    EXPECT_EQ(ended["history"].at, std::chrono::milliseconds(10s + std::chrono::hours(24)));

    awaitTask(bridge->dispose());
    ASSERT_TRUE(runUntil([&] { return ended["aborted"].at.has_value(); }));
    EXPECT_EQ(ended["aborted"].outcome, "TdlibException(500, Request aborted)");
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
}

} // namespace
} // namespace corvelle::testing
