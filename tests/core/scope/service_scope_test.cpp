// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/async/completer.h"
#include "core/scope/retry.h"
#include "core/scope/service_scope.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/async_value_text.h"
#include "support/errors.h"
#include "support/event_loop.h"
#include "support/manual_clock.h"
#include "support/message_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvelle {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::errorAs;
using ::testing::HasSubstr;
using testing::shown;

// The task is already finished when the caller gets it, because a QCoro task runs at once up to
// its first suspension and this one has none. A provider built on it has its outcome without a
// turn of the event loop.
QCoro::Task<int> valueNow(int value)
{
    co_return value;
}

// Gives a task that already holds the error, so the failure arrives through the task and not as an
// exception out of the call.
QCoro::Task<int> failNow(std::exception_ptr error)
{
    std::rethrow_exception(error);
    // Not reached, but the co_return is what makes this function a coroutine. Without it the
    // rethrow would leave the call itself, and no task would come into being.
    co_return 0;
}

// Wraps a typed exception and hands it to the overload above. The call inside does not recurse:
// for an argument that is already a std::exception_ptr, overload resolution prefers the function
// that is not a template.
template<typename E>
QCoro::Task<int> failNow(E error)
{
    return failNow(std::make_exception_ptr(std::move(error)));
}

// Takes the completer by value, so the suspended coroutine holds its own copy and a growing vector
// of completers cannot pull it away. The copies share one outcome: completing the one kept by the
// test resumes this coroutine.
QCoro::Task<int> waitFor(Completer<int> result)
{
    co_return co_await result;
}

/// A one-shot computation whose attempts the test completes by hand.
struct PendingResults {
    /// Fails the attempts left pending, so that no coroutine waits on them for ever.
    ~PendingResults()
    {
        // This loop also reaches attempts that a test has completed already, so completing a
        // completer twice has to stay harmless. StateError is a kind of failure that the scope
        // shows without a retry, so ending a test this way leaves no new timer.
        for (auto &attempt : started)
            attempt.completeError(std::make_exception_ptr(StateError("the test is over")));
    }

    // In order of starting: index 0 is the first attempt, and the size is the number of
    // computations started so far, which the tests use as a run counter.
    std::vector<Completer<int>> started;
    // Records a new attempt before it returns the task, so a test can complete it as soon as the
    // provider has been asked for.
    QCoro::Task<int> next()
    {
        started.emplace_back();
        return waitFor(started.back());
    }
    // The returned function keeps a pointer to this object, so the object must stay in place and
    // outlive each run of a provider made from it.
    std::function<QCoro::Task<int>(CreationContext &)> create()
    {
        return [this](CreationContext &) { return next(); };
    }
};

// Gives each test a scope whose retry timers run on a hand-driven clock. Time moves when a test
// advances it, and queued work runs when a test drains the events, so both can be checked
// separately.
class ServiceScopeTest : public ::testing::Test {
protected:
    /// Lets every pending retry timer fire in turn, each followed by its recomputation.
    void runOutRetries()
    {
        // The bound allows one round more than the retry limit. A scope that kept retrying would
        // leave the loop with a timer still pending and fail the assertion below, instead of
        // hanging the test.
        for (int fired = 0; fired <= kMaxRetries && clock.nextTimeout(); ++fired) {
            // The timeout is counted from the current time, so advancing by exactly that much
            // fires the nearest timer and leaves later ones waiting.
            clock.advance(*clock.nextTimeout());
            drainEvents();
        }
        ASSERT_EQ(clock.pendingTimers(), 0u) << "retries never end";
    }

    // Declared before the scope that is built on it, so the clock is still there while the scope
    // is destroyed.
    testing::ManualClock clock;
    // Held by pointer so that a test can destroy the scope midway and then look at what late
    // results do.
    std::unique_ptr<ServiceScope> scope = std::make_unique<ServiceScope>(clock);
};

TEST_F(ServiceScopeTest, CreatesEachValueOnFirstUseWithinTheCallAndOnlyOnce)
{
    int created = 0;
    const Provider<int> counter{[&](CreationContext &) { return ++created; }};
    PendingResults results;
    const FutureProvider<int> pending{results.create()};

    EXPECT_EQ(created, 0);
    EXPECT_EQ(scope->read(counter), 1);
    // The returned handle is the registration: it has to be kept in a variable, since dropping it
    // ends the observation.
    auto observation = scope->observe(counter, [] {});
    auto listening = scope->listen(counter, [](int, int) {});
    EXPECT_EQ(scope->read(counter), 1);
    EXPECT_EQ(created, 1);

    auto pendingObservation = scope->observe(pending, [] {});
    EXPECT_EQ(results.started.size(), 1u) << "the computation starts within the call that asked";
    EXPECT_EQ(shown(scope->read(pending)), "loading");
    // No events are drained before the next read: completing the attempt resumes the waiting
    // coroutine, and the scope takes the value, within this call.
    results.started[0].complete(5);
    EXPECT_EQ(shown(scope->read(pending)), "data 5");
    EXPECT_EQ(results.started.size(), 1u);
}

// One first attempt and ten retries make eleven starts. Since the computation fails at once and
// the clock moves only by hand, the recorded start times differ by exactly the retry delays.
TEST_F(ServiceScopeTest, RetriesAnOutsideFailureTenTimesOnScheduleThenShowsTheError)
{
    std::vector<std::chrono::milliseconds> startedAt;
    const FutureProvider<int> failing{[&](CreationContext &) {
        startedAt.push_back(clock.now());
        return failNow(TdlibException(500, "Internal Server Error"));
    }};
    auto observation = scope->observe(failing, [] {});

    // The delay doubles from 200 ms and stops growing at 6400 ms, which the sixth retry reaches:
    // 200 × 2^5 = 6400.
    const std::chrono::milliseconds delays[] = {200ms,  400ms,  800ms,  1600ms, 3200ms,
                                                6400ms, 6400ms, 6400ms, 6400ms, 6400ms};
    for (std::size_t retry = 0; retry < std::size(delays); ++retry) {
        ASSERT_EQ(startedAt.size(), retry + 1);
        // Between attempts the value has two sides: it shows as loading, yet it already carries
        // the last error, marked as retrying. After the last retry the same error is shown and the
        // mark is gone.
        const auto value = scope->read(failing);
        EXPECT_EQ(shown(value), "loading") << "attempt " << retry + 1;
        ASSERT_TRUE(value.hasError());
        EXPECT_TRUE(value.error()->retrying);
        // Stops one millisecond short of the deadline and drains, which catches a timer that fires
        // early; the remaining millisecond then has to start exactly one more attempt.
        clock.advance(delays[retry] - 1ms);
        drainEvents();
        ASSERT_EQ(startedAt.size(), retry + 1) << "retry " << retry + 1 << " came early";
        clock.advance(1ms);
        drainEvents();
    }
    ASSERT_EQ(startedAt.size(), 11u);
    for (std::size_t retry = 0; retry < std::size(delays); ++retry)
        EXPECT_EQ(startedAt[retry + 1] - startedAt[retry], delays[retry]) << "retry " << retry + 1;

    const auto final = scope->read(failing);
    EXPECT_EQ(shown(final), "error TdlibException(500, Internal Server Error)");
    EXPECT_FALSE(final.error()->retrying);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ServiceScopeTest, ProgrammingErrorsShowAtOnceWithoutRetry)
{
    int attempts = 0;
    const FutureProvider<int> broken{[&](CreationContext &) {
        ++attempts;
        return failNow(StateError("TdlibBridge.initialize() must be called first."));
    }};
    auto observation = scope->observe(broken, [] {});
    EXPECT_EQ(shown(scope->read(broken)), "error Bad state: TdlibBridge.initialize() must be called first.");
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // A minute is well past the longest retry delay of 6400 ms, so a retry scheduled by mistake
    // would have run by now.
    clock.advance(60s);
    drainEvents();
    EXPECT_EQ(attempts, 1);
}

TEST_F(ServiceScopeTest, RefreshKeepsDataOnShowThenShowsLoadingWhileRetryingAndTheErrorAfter)
{
    PendingResults results;
    const FutureProvider<int> chats{results.create()};
    auto observation = scope->observe(chats, [] {});
    results.started[0].complete(1);

    scope->invalidate(chats);
    EXPECT_EQ(results.started.size(), 1u) << "recomputed in the next tick, not within the call";
    drainEvents();
    ASSERT_EQ(results.started.size(), 2u);
    EXPECT_TRUE(scope->read(chats).isRefreshing());
    EXPECT_EQ(shown(scope->read(chats)), "data 1");

    // A failed refresh that will be retried gives up the old data on show and turns to loading.
    // The data is still carried along, as the final error proves.
    results.started[1].completeError(std::make_exception_ptr(TimeoutException("getChats")));
    EXPECT_EQ(shown(scope->read(chats)), "loading");
    // Each round fires the pending retry, which starts a new attempt, and then fails that attempt
    // so that the next timer is set. The loop ends by itself once the scope sets no further timer.
    for (int fired = 0; fired <= kMaxRetries && clock.nextTimeout(); ++fired) {
        clock.advance(*clock.nextTimeout());
        drainEvents();
        EXPECT_EQ(shown(scope->read(chats)), "loading");
        results.started.back().completeError(std::make_exception_ptr(TimeoutException("getChats")));
    }
    // The first computation, the refresh and ten retries: 1 + 1 + 10 = 12.
    EXPECT_EQ(results.started.size(), 12u);
    const auto final = scope->read(chats);
    EXPECT_EQ(shown(final), "error TimeoutException: getChats");
    EXPECT_EQ(final.value(), 1) << "the error carries the earlier data";
}

TEST_F(ServiceScopeTest, RefreshKeepsAnErrorOnShowUntilTheNewOutcome)
{
    PendingResults results;
    const FutureProvider<int> value{results.create()};
    auto observation = scope->observe(value, [] {});
    // A StateError is not retried, so the error is settled before the refresh begins and no timer
    // plays a part.
    results.started[0].completeError(std::make_exception_ptr(StateError("first")));

    scope->invalidate(value);
    drainEvents();
    EXPECT_TRUE(scope->read(value).isRefreshing());
    EXPECT_EQ(shown(scope->read(value)), "error Bad state: first");
    results.started[1].complete(2);
    EXPECT_EQ(shown(scope->read(value)), "data 2");
}

// Tells apart the two ways to recompute: an invalidate of the value itself keeps its count of used
// retries, while a change in something it observes starts the count again.
TEST_F(ServiceScopeTest, TheRetryLimitSurvivesAnInvalidateButNotAReload)
{
    int version = 0;
    // Counts up so that each recomputation gives a different value. An equal one would not count
    // as a change, and the dependent value would not reload.
    const Provider<int> source{[&](CreationContext &) { return ++version; }};
    int attempts = 0;
    const FutureProvider<int> dependent{[&](CreationContext &context) {
        ++attempts;
        // The result is not used; the call is there to register the dependency.
        context.observe(source);
        return failNow(TdlibException(429, "Too Many Requests"));
    }};
    auto observation = scope->observe(dependent, [] {});
    // A fatal assertion inside a helper returns from the helper alone, so this wrapper is needed
    // to stop the test as well.
    ASSERT_NO_FATAL_FAILURE(runOutRetries());
    ASSERT_EQ(attempts, 11);

    scope->invalidate(dependent);
    drainEvents();
    EXPECT_EQ(attempts, 12);
    EXPECT_EQ(shown(scope->read(dependent)), "error TdlibException(429, Too Many Requests)");
    EXPECT_EQ(clock.pendingTimers(), 0u) << "ten retries were used up; an invalidate does not renew them";

    scope->invalidate(source);
    drainEvents();
    EXPECT_EQ(attempts, 13) << "a changed dependency reloads";
    EXPECT_EQ(shown(scope->read(dependent)), "loading");
    EXPECT_EQ(clock.nextTimeout(), 200ms) << "a reload counts retries afresh";
}

// Follows three attempts: the first gives 10, a refresh gives 11 with 10 on show meanwhile, and
// the third is a reload, which shows loading although it still carries 11.
TEST_F(ServiceScopeTest, AChangedDependencyReloadsWhileInvalidateRefreshes)
{
    int version = 0;
    const Provider<int> source{[&](CreationContext &) { return ++version; }};
    PendingResults results;
    const FutureProvider<int> derived{[&](CreationContext &context) {
        context.observe(source);
        return results.next();
    }};
    auto observation = scope->observe(derived, [] {});
    results.started[0].complete(10);

    scope->invalidate(derived);
    drainEvents();
    EXPECT_TRUE(scope->read(derived).isRefreshing());
    EXPECT_EQ(shown(scope->read(derived)), "data 10");
    results.started[1].complete(11);

    scope->invalidate(source);
    drainEvents();
    ASSERT_EQ(results.started.size(), 3u);
    const auto reloading = scope->read(derived);
    EXPECT_EQ(reloading.kind(), AsyncValue<int>::Kind::Loading);
    EXPECT_EQ(reloading.value(), 11) << "a reload carries the earlier value";
    EXPECT_EQ(shown(reloading), "loading");
}

TEST_F(ServiceScopeTest, ListenersGetEachLaterChangeOnceBeforeTheFrame)
{
    BroadcastChannel<int> channel;
    const StreamProvider<int> numbers{[&](CreationContext &) { return channel.stream(); }};
    std::vector<std::string> log;
    auto frame = scope->onFrame([&] { log.push_back("frame"); });
    testing::MessageCapture console;
    auto throwing = scope->listen(
        numbers, [](const AsyncValue<int> &, const AsyncValue<int> &) { throw StateError("listener failed"); });
    // Moves the stream from loading to its first value while just the throwing listener is
    // registered. That is the first of the three reports counted at the end, and clearing the log
    // drops the frame this change caused.
    channel.add(1);
    drainEvents();
    log.clear();

    auto recording = scope->listen(numbers, [&](const AsyncValue<int> &previous, const AsyncValue<int> &next) {
        log.push_back(shown(previous) + " -> " + shown(next));
    });
    int observed = 0;
    auto observation = scope->observe(numbers, [&] { ++observed; });
    drainEvents();
    EXPECT_TRUE(log.empty()) << "never called for the value current at registration";

    // This event equals the current value, so it counts as no change. Of the three events two are
    // reported, each separately, and a single frame follows them both.
    channel.add(1);
    channel.add(2);
    channel.add(3);
    drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"data 1 -> data 2", "data 2 -> data 3", "frame"}));
    EXPECT_EQ(observed, 2);
    ASSERT_EQ(console.messages().size(), 3u) << "the throwing listener is reported once per change";
    EXPECT_EQ(console.messages()[2].type, QtCriticalMsg);
    EXPECT_THAT(console.messages()[2].text, HasSubstr("Bad state: listener failed\n#0 "));
}

// An observed value is computed again after an invalidate, hence two runs, but the second result
// equals the first and the observer is not called.
TEST_F(ServiceScopeTest, ObserversHearOnlyOfChangesThatMakeADifference)
{
    int runs = 0;
    const Provider<int> constant{[&](CreationContext &) {
        ++runs;
        return 5;
    }};
    int changes = 0;
    auto observation = scope->observe(constant, [&] { ++changes; });
    scope->invalidate(constant);
    drainEvents();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(changes, 0);
}

TEST_F(ServiceScopeTest, RunsPendingRecomputationsTogetherInOneTickBeforeTheFrameCallbacks)
{
    int aRuns = 0;
    int bRuns = 0;
    const Provider<int> a{[&](CreationContext &) { return ++aRuns; }};
    const Provider<int> b{[&](CreationContext &) { return ++bRuns; }};
    auto observeA = scope->observe(a, [] {});
    auto observeB = scope->observe(b, [] {});
    std::vector<std::pair<int, int>> frames;
    auto frame = scope->onFrame([&] { frames.emplace_back(aRuns, bRuns); });

    scope->invalidate(a);
    scope->invalidate(b);
    // A second invalidate of the same value before the tick adds no run. Running it twice would
    // give a frame of {3, 2}, and a frame between the two recomputations would add an extra entry.
    scope->invalidate(a);
    EXPECT_EQ(aRuns + bRuns, 2) << "nothing runs within the calls";
    drainEvents();
    EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{{2, 2}}));
}

// Reading does not count as observing. The invalidate therefore just marks the value as out of
// date, and draining the events runs nothing until the next read.
TEST_F(ServiceScopeTest, AValueNobodyObservesIsRecomputedWhenNextAskedFor)
{
    int runs = 0;
    const Provider<int> counter{[&](CreationContext &) { return ++runs; }};
    EXPECT_EQ(scope->read(counter), 1);
    scope->invalidate(counter);
    drainEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(scope->read(counter), 2);
}

TEST_F(ServiceScopeTest, IgnoresTheOutcomeOfAnAbandonedResultEvenAfterTheScopeIsGone)
{
    PendingResults results;
    const FutureProvider<int> value{results.create()};
    std::vector<std::string> changes;
    auto listening = scope->listen(
        value, [&](const AsyncValue<int> &, const AsyncValue<int> &next) { changes.push_back(shown(next)); });
    // Abandons the first attempt while it is still pending. The second one, started in the next
    // tick, is from then on the attempt whose outcome counts.
    scope->invalidate(value);
    drainEvents();
    ASSERT_EQ(results.started.size(), 2u);

    results.started[0].complete(1);
    results.started[0].completeError(std::make_exception_ptr(TimeoutException("late")));
    EXPECT_EQ(shown(scope->read(value)), "loading");
    EXPECT_EQ(clock.pendingTimers(), 0u) << "an abandoned failure starts no retry";
    results.started[1].complete(2);
    EXPECT_EQ(changes, std::vector<std::string>{"data 2"});

    // A result that ends after the scope is gone must not touch it (run under ASan).
    scope->invalidate(value);
    drainEvents();
    ASSERT_EQ(results.started.size(), 3u);
    // The snapshot is taken after the refresh has started, so anything the refresh itself reported
    // is left out of the comparison.
    const auto before = changes;
    // The listening handle and the pending coroutine both outlive the scope here, so neither may
    // reach back into it when it ends.
    scope.reset();
    results.started[2].complete(3);
    drainEvents();
    EXPECT_EQ(changes, before);
}

// Dropping the last listener pauses the subscription. Events 2 and 3 wait in it, and a new
// listener gets them ahead of 4, which is sent after it registers.
TEST_F(ServiceScopeTest, AStreamNobodyObservesKeepsItsEventsAndDeliversThemInOrderLater)
{
    BroadcastChannel<int> channel;
    const StreamProvider<int> numbers{[&](CreationContext &) { return channel.stream(); }};
    std::vector<int> seen;
    auto record = [&](const AsyncValue<int> &, const AsyncValue<int> &next) { seen.push_back(*next.value()); };
    auto listening = scope->listen(numbers, record);
    channel.add(1);
    drainEvents();

    listening.reset();
    channel.add(2);
    channel.add(3);
    drainEvents();
    EXPECT_EQ(scope->read(numbers).value(), 1) << "paused: nothing delivered, and reading does not resume";
    EXPECT_EQ(channel.listenerCount(), 1u) << "paused, not cancelled";

    listening = scope->listen(numbers, record);
    channel.add(4);
    drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ServiceScopeTest, AStreamObservedOnlyThroughAnotherValuePausesWithIt)
{
    BroadcastChannel<int> channel;
    const StreamProvider<int> numbers{[&](CreationContext &) { return channel.stream(); }};
    // Before the first event the stream has no value, so this gives 0. Observing it from here is
    // the one thing that keeps the stream running, as nothing else in the test observes it.
    const Provider<int> doubled{
        [&](CreationContext &context) { return context.observe(numbers).value().value_or(0) * 2; }};
    auto observation = scope->observe(doubled, [] {});
    channel.add(1);
    drainEvents();
    ASSERT_EQ(scope->read(doubled), 2);

    // Ends the observation of the doubled value and with it the stream's last active observer, so
    // event 2 is held back. Observing again delivers it, and 2 × 2 gives 4.
    observation.reset();
    channel.add(2);
    drainEvents();
    EXPECT_EQ(scope->read(numbers).value(), 1);
    observation = scope->observe(doubled, [] {});
    drainEvents();
    EXPECT_EQ(scope->read(doubled), 4);
}

// Here x observes y and y observes z, so creation runs from x down to z and gives 1, 2 and 3 on
// the way back. Disposal has to start at x, so that a hook can still rely on what its value
// observes.
TEST_F(ServiceScopeTest, DisposesEachValueBeforeWhatItObservesRunningEveryHookInOrder)
{
    std::vector<std::string> log;
    const Provider<int> z{[&](CreationContext &context) {
        context.onDispose([&] { log.push_back("z"); });
        return 1;
    }};
    const Provider<int> y{[&](CreationContext &context) {
        context.onDispose([&] {
            log.push_back("y1");
            // Throws after logging, to show that a failing hook is reported on the console and
            // stops neither the next hook of y nor the disposal of z.
            throw StateError("hook failed");
        });
        context.onDispose([&] { log.push_back("y2"); });
        return context.observe(z) + 1;
    }};
    const Provider<int> x{[&](CreationContext &context) {
        context.onDispose([&] { log.push_back("x"); });
        return context.observe(y) + 1;
    }};
    ASSERT_EQ(scope->read(x), 3) << "created x first, z last";

    testing::MessageCapture console;
    scope->dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"x", "y1", "y2", "z"}));
    ASSERT_EQ(console.messages().size(), 1u);
    EXPECT_THAT(console.messages()[0].text, HasSubstr("Bad state: hook failed"));
    EXPECT_THROW(scope->read(x), StateError);
}

TEST_F(ServiceScopeTest, DisposeHooksRunWhenTheValueIsInvalidatedBeforeItIsRecomputed)
{
    std::vector<std::string> log;
    int runs = 0;
    const Provider<int> value{[&](CreationContext &context) {
        const int run = ++runs;
        log.push_back("create " + std::to_string(run));
        // The run number is captured by value because the local variable is gone once creation
        // returns; the hook runs much later.
        context.onDispose([&log, run] { log.push_back("dispose " + std::to_string(run)); });
        return run;
    }};
    scope->read(value);
    // No events are drained before the check: the hook runs within the invalidate call, although
    // the new value is not created until the next read.
    scope->invalidate(value);
    EXPECT_EQ(log, (std::vector<std::string>{"create 1", "dispose 1"}));
    scope->read(value);
    EXPECT_EQ(log, (std::vector<std::string>{"create 1", "dispose 1", "create 2"}));
    // Disposing here runs the last hook while the log still exists. The fixture's scope outlives
    // the test's local variables, so a hook left until then would write to a destroyed vector.
    scope->dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"create 1", "dispose 1", "create 2", "dispose 2"}));
}

// Sets up three kinds of unfinished work: an open stream, a failure waiting for its retry and a
// pending result. After disposal an event and a late completion must reach no observer, although
// the three handles are still held.
TEST_F(ServiceScopeTest, DisposalCancelsRetriesStreamsAndPendingResults)
{
    BroadcastChannel<int> channel;
    const StreamProvider<int> numbers{[&](CreationContext &) { return channel.stream(); }};
    const FutureProvider<int> failing{[](CreationContext &) { return failNow(TimeoutException("slow")); }};
    PendingResults results;
    const FutureProvider<int> pending{results.create()};
    int changes = 0;
    auto a = scope->observe(numbers, [&] { ++changes; });
    auto b = scope->observe(failing, [&] { ++changes; });
    auto c = scope->observe(pending, [&] { ++changes; });
    // The one timer belongs to the failing value; the stream and the pending result need none.
    ASSERT_EQ(clock.pendingTimers(), 1u);
    ASSERT_EQ(channel.listenerCount(), 1u);

    scope->dispose();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(channel.listenerCount(), 0u);
    channel.add(1);
    results.started[0].complete(1);
    drainEvents();
    EXPECT_EQ(changes, 0);
}

TEST_F(ServiceScopeTest, APlainValueThatFailedRaisesDependencyErrorsUntilItsRetrySucceeds)
{
    int attempts = 0;
    const Provider<int> flaky{[&](CreationContext &) {
        if (++attempts == 1)
            throw TimeoutException("slow");
        return 7;
    }};
    // Observing the failed value throws out of this function before any task exists. The scope
    // turns that into an error of the value too, just as if a task had failed.
    const FutureProvider<int> user{[&](CreationContext &context) { return valueNow(context.observe(flaky) * 2); }};
    auto observation = scope->observe(user, [] {});

    EXPECT_THROW(scope->read(flaky), DependencyError) << "also while its retry is pending";
    const auto failed = scope->read(user);
    EXPECT_FALSE(failed.isLoading()) << "a DependencyError is never retried";
    ASSERT_TRUE(failed.hasError());
    EXPECT_TRUE(errorAs<DependencyError>(failed.error()->error));
    EXPECT_THAT(errorText(failed.error()->error), HasSubstr("\nTimeoutException: slow\n"));
    EXPECT_EQ(clock.pendingTimers(), 1u) << "only the plain value's own retry";

    // The plain value's retry succeeds with 7. That is a change for the value observing it, which
    // reloads and gives 7 × 2 = 14 without a timer of its own.
    clock.advance(200ms);
    drainEvents();
    EXPECT_EQ(scope->read(flaky), 7);
    EXPECT_EQ(shown(scope->read(user)), "data 14") << "the recovered value reloads what observes it";
}

// The error is wrapped once per level: the middle value holds a DependencyError around the
// ArgumentError, and the top value a DependencyError around that one. The outer text repeats the
// inner text and then adds the inner stack trace.
TEST_F(ServiceScopeTest, ADependencyErrorOfADependencyErrorSaysWhereItWasRethrown)
{
    const Provider<int> broken{[](CreationContext &) -> int { throw ArgumentError("no library"); }};
    const Provider<int> middle{[&](CreationContext &context) { return context.observe(broken); }};
    const FutureProvider<int> top{[&](CreationContext &context) { return valueNow(context.observe(middle)); }};

    const auto value = scope->read(top);
    ASSERT_TRUE(value.hasError());
    EXPECT_FALSE(value.isLoading());
    const auto *outer = errorAs<DependencyError>(value.error()->error);
    ASSERT_TRUE(outer);
    const auto *inner = errorAs<DependencyError>(outer->wrappedError());
    ASSERT_TRUE(inner);
    EXPECT_EQ(outer->text(), inner->text() + "\n\nAnd rethrown at:\n" + inner->stackTrace().toString());
    // Compares the beginning alone, because the stack trace that follows depends on the build.
    EXPECT_TRUE(inner->text().starts_with("DependencyError: Tried to use a provider that is in error state.\n\n"
                                          "A provider threw the following exception:\n"
                                          "Invalid argument(s): no library\n\n"
                                          "The stack trace of the exception:\n"));
}

TEST_F(ServiceScopeTest, AValueThatObservesItselfFailsWithAStateError)
{
    // Declared empty first, since its function has to refer to the provider itself. The function
    // captures it by reference, so the provider must not be moved or copied afterwards.
    Provider<int> self{};
    self.create = [&](CreationContext &context) { return context.observe(self) + 1; };
    try {
        scope->read(self);
        FAIL() << "reading a failed plain value raises";
    } catch (const DependencyError &error) {
        // The StateError raised by the inner observe fails the creation, and the outer read wraps
        // it like any other failure of a plain value.
        EXPECT_TRUE(errorAs<StateError>(error.wrappedError()));
    }
}

} // namespace
} // namespace corvelle
