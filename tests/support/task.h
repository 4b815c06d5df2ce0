// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/event_loop.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace corvelle::testing {

/// What became of a task: its value or its error, once it is done.
template<typename T>
struct Outcome {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
};

namespace detail {
template<typename T>
QCoro::Task<> record(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace detail

/// Follows `task` from now on; the outcome fills in when it ends.
template<typename T>
std::shared_ptr<Outcome<T>> follow(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    detail::record(std::move(task), outcome);
    return outcome;
}

/// Runs the event loop until `task` ends (at most `timeout`) and gives its outcome.
template<typename T>
Outcome<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto outcome = follow(std::move(task));
    runUntil([&] { return outcome->done; }, timeout);
    return *outcome;
}

} // namespace corvelle::testing
