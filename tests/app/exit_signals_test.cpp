// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exit_signals.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace corvelle {
namespace {

/// A handler of the test's own, to stand before ExitSignals: one it must give back.
void previousHandler(int) {}

TEST(ExitSignals, EachSignalReachesTheEventLoopAndNotTheHandlersCaller)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous = {};
        previous.sa_handler = previousHandler;
        sigemptyset(&previous.sa_mask);
        struct sigaction original = {};
        ASSERT_EQ(::sigaction(number, &previous, &original), 0);
        int calls = 0;
        {
            ExitSignals signals([&] { ++calls; });
            std::raise(number);
            EXPECT_EQ(calls, 0) << "nothing runs inside the signal handler";
            EXPECT_TRUE(testing::runUntil([&] { return calls == 1; })) << number;
            testing::drainEvents();
            EXPECT_EQ(calls, 1);
        }
        // Gone, it gives back the handler that was there before it.
        struct sigaction now = {};
        ::sigaction(number, &original, &now);
        EXPECT_EQ(now.sa_handler, &previousHandler) << number;
    }
}

TEST(ExitSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ExitSignals signals([] {});
            std::raise(SIGTERM);
            std::raise(SIGTERM); // before the event loop has even seen the first
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

} // namespace
} // namespace corvelle
