// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace corvelle {

/// A running one-shot timer. Destroying it cancels it; that is allowed from its own callback.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

/// Where the service scope, and what keeps time within it, take the time and their timers from,
/// so that a test can step through time.
class Clock {
public:
    virtual ~Clock() = default;
    /// The time on this clock, counted from an arbitrary start. It never goes back.
    virtual std::chrono::milliseconds now() const = 0;
    /// Calls `onTimeout` once, on the main thread, `delay` from now, unless the timer is
    /// destroyed first.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds delay,
                                                                 std::function<void()> onTimeout) = 0;
};

/// The steady system clock, with Qt's timers on the main thread's event loop.
Clock &realClock();

} // namespace corvelle
