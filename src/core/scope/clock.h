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

/// Where the service scope takes its timers from, so that a test can step through time.
class Clock {
public:
    virtual ~Clock() = default;
    /// Calls `onTimeout` once, on the main thread, `delay` from now, unless the timer is
    /// destroyed first.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds delay,
                                                                 std::function<void()> onTimeout) = 0;
};

/// Qt's timers on the main thread's event loop.
Clock &realClock();

} // namespace corvelle
