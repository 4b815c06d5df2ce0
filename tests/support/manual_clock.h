// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/scope/clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace corvelle::testing {

/// A clock that moves only when a test says so. advance() fires the timers that fall due, in
/// the order of their due times (then of their starting), each with the clock standing at its
/// due time; timers started meanwhile fire too if they fall due within the step.
class ManualClock final : public Clock {
public:
    using Milliseconds = std::chrono::milliseconds;

    std::unique_ptr<ClockTimer> startTimer(Milliseconds delay, std::function<void()> onTimeout) override
    {
        const Key key{_state->now + delay, ++_state->lastSequence};
        _state->timers.emplace(key, std::move(onTimeout));
        return std::make_unique<Timer>(_state, key);
    }

    void advance(Milliseconds step)
    {
        const Milliseconds target = _state->now + step;
        while (!_state->timers.empty() && _state->timers.begin()->first.due <= target) {
            auto due = _state->timers.extract(_state->timers.begin());
            _state->now = due.key().due;
            due.mapped()();
        }
        _state->now = target;
    }

    Milliseconds now() const override { return _state->now; }
    std::size_t pendingTimers() const { return _state->timers.size(); }
    /// How long until the next timer fires, if one is pending.
    std::optional<Milliseconds> nextTimeout() const
    {
        if (_state->timers.empty())
            return std::nullopt;
        return _state->timers.begin()->first.due - _state->now;
    }

private:
    struct Key {
        Milliseconds due;
        std::uint64_t sequence;
        friend auto operator<=>(const Key &, const Key &) = default;
    };
    struct State {
        Milliseconds now{0};
        std::uint64_t lastSequence = 0;
        std::map<Key, std::function<void()>> timers;
    };
    class Timer final : public ClockTimer {
    public:
        Timer(std::weak_ptr<State> state, Key key)
            : _state(std::move(state))
            , _key(key)
        {
        }
        ~Timer() override
        {
            if (auto state = _state.lock())
                state->timers.erase(_key);
        }

    private:
        std::weak_ptr<State> _state;
        Key _key;
    };

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace corvelle::testing
