// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/async/completer.h"
#include "core/async/stream.h"
#include "support/event_loop.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace corvelle {
namespace {

using testing::drainEvents;

TEST(BroadcastChannel, DeliversLaterInOrderToThoseListeningAtTheTime)
{
    BroadcastChannel<int> channel;
    std::vector<int> early, late;
    auto first = channel.stream().listen([&](int v) { early.push_back(v); });
    channel.add(1);
    auto second = channel.stream().listen([&](int v) { late.push_back(v); });
    channel.add(2);
    EXPECT_TRUE(early.empty()) << "never within the publishing call";
    drainEvents();
    EXPECT_EQ(early, (std::vector<int>{1, 2}));
    EXPECT_EQ(late, (std::vector<int>{2}));
}

TEST(BroadcastChannel, CloseEndsEveryListenerAndLateOnesAtOnce)
{
    BroadcastChannel<int> channel;
    int ends = 0;
    bool delivered = false;
    auto a = channel.stream().listen({{}, {}, [&] { ++ends; }});
    auto b = channel.stream().where([](int) { return false; }).listen({{}, {}, [&] { ++ends; }});
    channel.close([&] { delivered = true; });
    drainEvents();
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(delivered);
    auto c = channel.stream().listen({{}, {}, [&] { ++ends; }});
    drainEvents();
    EXPECT_EQ(ends, 3);
}

TEST(StreamSubscription, PausedKeepsEventsAndResumesInOrder)
{
    BroadcastChannel<int> channel;
    std::vector<int> seen;
    auto even = channel.stream().where([](int v) { return v % 2 == 0; });
    auto subscription = even.listen([&](int v) { seen.push_back(v); });
    subscription.pause();
    for (int i = 1; i <= 6; ++i)
        channel.add(i);
    drainEvents();
    EXPECT_TRUE(seen.empty());
    subscription.resume();
    channel.add(8);
    drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 6, 8}));
    subscription.cancel();
    channel.add(10);
    drainEvents();
    EXPECT_EQ(seen.back(), 8);
    EXPECT_EQ(channel.listenerCount(), 0u);
}

QCoro::Task<int> awaitBoth(Completer<int> a, Completer<int> b)
{
    const int first = co_await a;
    const int second = co_await b;
    co_return first + second;
}

TEST(Completer, FirstCompletionWinsAndResumesTheWaiter)
{
    Completer<int> a, b;
    a.complete(1);
    a.complete(100);
    std::optional<int> result;
    auto task = awaitBoth(a, b).then([&](int sum) { result = sum; });
    EXPECT_FALSE(result);
    b.complete(2);
    b.completeError(std::make_exception_ptr(std::runtime_error("late")));
    drainEvents();
    EXPECT_EQ(result, 3);
}

} // namespace
} // namespace corvelle
