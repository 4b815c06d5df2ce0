// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running the main thread's event loop in a benchmark, as the program's own loop runs it.

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace corvelle::bench {

/// Runs the event loop, waiting for events as the program's loop does, until `done` holds.
template<typename Done>
void runUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// Runs `task` to its end on the event loop and gives its value.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    auto follow = [](QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error) -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    };
    auto running = follow(std::move(task), result, error);
    runUntil([&] { return result || error; });
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace corvelle::bench
