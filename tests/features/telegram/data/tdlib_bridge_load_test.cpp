// SPDX-License-Identifier: GPL-3.0-or-later
// Many requests waiting at once, each with a time-out of its own, answered out of order.
#include "bridge_fixture.h"

#include "core/error/errors.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVELLE_SANITIZER_HEAP 1
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVELLE_SANITIZER_HEAP 1
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

/// Bytes of heap that the process holds in live allocations now (not what the allocator keeps
/// for later, nor the stacks or code): the sanitizers' count when they own the heap, glibc's
/// otherwise.
std::size_t heapBytesInUse()
{
#ifdef CORVELLE_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

constexpr int kRequests = 10'000;

/// Sends kRequests "getChat" requests without letting the event loop run, so that all of them
/// wait at once; answers nine in ten in a shuffled order and leaves every tenth to its time-out
/// (1 to 300 ms). Checks that each caller gets its own answer or its own time-out error. Gives
/// the heap in use while all of them wait.
std::size_t runRound(TdlibBridge &bridge, FakeTdjson &fake, std::mt19937 &random)
{
    std::size_t heapWhileWaiting = 0;
    fake.clearSent();
    std::uniform_int_distribution<int> shortTimeout(1, 300);
    std::vector<std::shared_ptr<Outcome<JsonObject>>> outcomes;
    outcomes.reserve(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        const bool answered = i % 10 != 0;
        const auto timeout =
            answered ? std::chrono::milliseconds(60s) : std::chrono::milliseconds(shortTimeout(random));
        outcomes.push_back(follow(TdlibBridgeTestAccess::sendForResult(
            bridge, JsonObject(Json{{"@type", "getChat"}, {"chat_id", i}}), timeout)));
    }
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(bridge), std::size_t(kRequests)) << "all wait at once";
    heapWhileWaiting = heapBytesInUse();

    const auto sent = fake.sent();
    if (sent.size() != std::size_t(kRequests)) {
        ADD_FAILURE() << sent.size() << " requests sent";
        return heapWhileWaiting;
    }
    std::vector<int> answerOrder;
    for (int i = 0; i < kRequests; ++i)
        if (i % 10 != 0)
            answerOrder.push_back(i);
    std::shuffle(answerOrder.begin(), answerOrder.end(), random);
    for (const int i : answerOrder) {
        const Json &request = sent[i];
        fake.pushObject({{"@type", "chat"}, {"id", i}, {"@extra", request["@extra"]}});
    }

    if (!runUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto &o) { return o->done; }); },
                  60s)) {
        ADD_FAILURE() << "not every caller got an outcome";
        return heapWhileWaiting;
    }
    int answeredCount = 0;
    int timedOutCount = 0;
    for (int i = 0; i < kRequests; ++i) {
        const auto &outcome = *outcomes[i];
        if (i % 10 != 0) {
            if (!outcome.error && outcome.value->requireInt("id") == i
                && outcome.value->requireString("@extra") == sent[i]["@extra"])
                ++answeredCount; // its own answer, with its own id
        } else if (errorText(outcome.error) == "TimeoutException: TDLib request timed out: getChat") {
            ++timedOutCount;
        }
    }
    EXPECT_EQ(answeredCount, 9'000);
    EXPECT_EQ(timedOutCount, 1'000);
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(bridge), 0u) << "the pending table ends empty";
    return heapWhileWaiting;
}

TEST_F(BridgeTest, TenThousandWaitingRequestsEachGetTheirOwnAnswerOrTheirTimeOut)
{
    auto seen = collectUpdates();
    initialize();
    std::mt19937 random(20240517);

    // The first round grows what is kept for reuse (the pending table's buckets, Qt's timer
    // list, the fake's record); the second must then give back all that it takes.
    runRound(*bridge, fake, random);
    fake.clearSent();
    drainEvents();
    const std::size_t heapBefore = heapBytesInUse();
    const std::size_t heapWhileWaiting = runRound(*bridge, fake, random);
    fake.clearSent();
    drainEvents();
    const std::size_t heapAfter = heapBytesInUse();

    EXPECT_TRUE(seen->empty()) << "no answer strayed into the updates";
    // A leak of a single pointer per request would show as 80,000 bytes.
    EXPECT_LT(heapAfter, heapBefore + 16 * 1024)
        << "heap in use: " << heapBefore << " bytes before the round, " << heapAfter << " after";
    std::printf("[ heap     ] %zu bytes in use before the round, %zu while 10,000 requests waited, %zu after\n",
                heapBefore, heapWhileWaiting, heapAfter);
}

} // namespace
} // namespace corvelle::testing
