// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scope/async_value.h"
#include "core/scope/dependency_error.h"
#include "core/scope/retry.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/async_value_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvelle {
namespace {

using namespace std::chrono_literals;
using testing::shown;

AsyncError errorOf(std::exception_ptr error)
{
    return AsyncError{std::move(error), StackTrace::current(), false};
}

TEST(AsyncValueSelection, ShowsWhatEachStateCallsFor)
{
    const auto failure = errorOf(std::make_exception_ptr(StateError("broken")));
    const auto failed = AsyncValue<int>::loading().withFailure(failure);
    const struct {
        const char *state;
        AsyncValue<int> value;
        std::string expected;
    } cases[] = {
        {"first computation", AsyncValue<int>::loading(), "loading"},
        {"reload carrying a value", AsyncValue<int>::data(1).asReload(), "loading"},
        {"reload carrying an error", failed.asReload(), "loading"},
        {"pending retry", AsyncValue<int>::data(1).withRetry(failure), "loading"},
        {"data", AsyncValue<int>::data(1), "data 1"},
        {"data being refreshed", AsyncValue<int>::data(1).asRefresh(), "data 1"},
        {"error", failed, "error Bad state: broken"},
        {"error carrying earlier data", AsyncValue<int>::data(1).withFailure(failure), "error Bad state: broken"},
        {"error being refreshed", failed.asRefresh(), "error Bad state: broken"},
        {"loading refreshed stays loading", AsyncValue<int>::loading().asRefresh(), "loading"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(c.value), c.expected) << c.state;
}

TEST(AsyncValueSelection, RefreshingOnlyForDataOrErrorWithTheLoadingMark)
{
    const auto failure = errorOf(std::make_exception_ptr(StateError("broken")));
    EXPECT_TRUE(AsyncValue<int>::data(1).asRefresh().isRefreshing());
    EXPECT_TRUE(AsyncValue<int>::loading().withFailure(failure).asRefresh().isRefreshing());
    EXPECT_FALSE(AsyncValue<int>::data(1).asReload().isRefreshing()) << "a reload is loading, whatever it carries";
    EXPECT_FALSE(AsyncValue<int>::data(1).isRefreshing());
}

TEST(AsyncValueEquality, ComparesKindMarkValueAndErrorByIdentity)
{
    const auto error = std::make_exception_ptr(std::runtime_error("x"));
    const auto sameText = std::make_exception_ptr(std::runtime_error("x"));
    EXPECT_EQ(AsyncValue<int>::data(1), AsyncValue<int>::data(1));
    EXPECT_NE(AsyncValue<int>::data(1), AsyncValue<int>::data(2));
    EXPECT_NE(AsyncValue<int>::data(1), AsyncValue<int>::data(1).asRefresh());
    EXPECT_EQ(AsyncValue<int>::failure(error, {}), AsyncValue<int>::failure(error, StackTrace::current()));
    EXPECT_NE(AsyncValue<int>::failure(error, {}), AsyncValue<int>::failure(sameText, {}));
    EXPECT_NE(AsyncValue<int>::loading().withRetry(errorOf(error)),
              AsyncValue<int>::loading().withFailure(errorOf(error)));
    EXPECT_NE(AsyncValue<int>::loading(), AsyncValue<int>::data(1).asReload()) << "what it carries counts";
}

TEST(DependencyErrorText, WrapsAFailureWithItsTextAndStackTrace)
{
    const ArgumentError loadFailure("libtdjson.so: cannot open shared object file");
    const DependencyError error(std::make_exception_ptr(loadFailure), loadFailure.stackTrace());
    EXPECT_EQ(error.text(),
              "DependencyError: Tried to use a provider that is in error state.\n"
              "\n"
              "A provider threw the following exception:\n"
              "Invalid argument(s): libtdjson.so: cannot open shared object file\n"
              "\n"
              "The stack trace of the exception:\n"
                  + loadFailure.stackTrace().toString());
}

TEST(DependencyErrorText, WrappingAnotherOneAddsWhereItWasRethrown)
{
    const auto inner = std::make_exception_ptr(DependencyError(std::make_exception_ptr(StateError("x")), {}));
    const StackTrace rethrownAt = StackTrace::current();
    const DependencyError outer(inner, rethrownAt);
    EXPECT_EQ(outer.text(),
              "DependencyError: Tried to use a provider that is in error state.\n"
              "\n"
              "A provider threw the following exception:\n"
              "Bad state: x\n"
              "\n"
              "The stack trace of the exception:\n"
              "<no stack trace>\n"
              "\n"
              "And rethrown at:\n"
                  + rethrownAt.toString());
}

TEST(RetryRule, DelaysOutsideFailuresOnlyAndAtMostTenTimes)
{
    const auto outside = std::make_exception_ptr(TdlibException(500, "Internal"));
    const std::chrono::milliseconds expected[] = {200ms,  400ms,  800ms,  1600ms, 3200ms,
                                                  6400ms, 6400ms, 6400ms, 6400ms, 6400ms};
    for (int count = 0; count < 10; ++count)
        EXPECT_EQ(retryDelay(count, outside), expected[count]) << "retry count " << count;
    EXPECT_EQ(retryDelay(10, outside), std::nullopt);

    const struct {
        const char *kind;
        std::exception_ptr error;
        bool retried;
    } cases[] = {
        {"TdlibException", outside, true},
        {"time-out", std::make_exception_ptr(TimeoutException("slow")), true},
        {"I/O failure", std::make_exception_ptr(IoException("disk")), true},
        {"unknown std::exception", std::make_exception_ptr(std::runtime_error("?")), true},
        {"state error", std::make_exception_ptr(StateError("x")), false},
        {"argument error", std::make_exception_ptr(ArgumentError("x")), false},
        {"type error", std::make_exception_ptr(TypeError("x")), false},
        {"range error", std::make_exception_ptr(std::out_of_range("x")), false},
        {"dependency error wrapping an outside failure", std::make_exception_ptr(DependencyError(outside, {})), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(retryDelay(0, c.error).has_value(), c.retried) << c.kind;
}

} // namespace
} // namespace corvelle
