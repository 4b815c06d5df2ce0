// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace corvelle {

/// A one-shot result that is completed from outside and awaited with co_await. The first
/// completion wins; later ones are ignored. Awaiting a completed completer does not suspend;
/// otherwise the waiting coroutine resumes inside the call that completes it. Copies share the
/// same result. Main thread only.
template<typename T>
class Completer {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool completed = false;
        std::coroutine_handle<> waiter;
    };

public:
    Completer()
        : _state(std::make_shared<State>())
    {
    }

    bool isCompleted() const { return _state->completed; }

    void complete(T value)
    {
        if (_state->completed)
            return;
        _state->value.emplace(std::move(value));
        _finish();
    }

    void completeError(std::exception_ptr error)
    {
        if (_state->completed)
            return;
        _state->error = std::move(error);
        _finish();
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->completed; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
        T await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            return std::move(*state->value);
        }
    };

    Awaiter operator co_await() const noexcept { return Awaiter{_state}; }

private:
    void _finish()
    {
        _state->completed = true;
        if (auto waiter = std::exchange(_state->waiter, nullptr))
            waiter.resume();
    }

    std::shared_ptr<State> _state;
};

} // namespace corvelle
