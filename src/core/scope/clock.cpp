// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scope/clock.h"

#include <QTimer>

namespace corvelle {

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds delay, std::function<void()> onTimeout)
        : _timer(new QTimer)
    {
        _timer->setSingleShot(true);
        QObject::connect(_timer, &QTimer::timeout, _timer, std::move(onTimeout));
        _timer->start(delay);
    }

    // The timer may be cancelled from its own timeout, while Qt is still delivering it, so it
    // is stopped at once and deleted on a later turn.
    ~QtClockTimer() override
    {
        _timer->stop();
        _timer->deleteLater();
    }

private:
    QTimer *_timer;
};

class QtClock final : public Clock {
public:
    std::chrono::milliseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        return std::make_unique<QtClockTimer>(delay, std::move(onTimeout));
    }
};

} // namespace

Clock &realClock()
{
    static QtClock clock;
    return clock;
}

} // namespace corvelle
