// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A receive thread with none of the program's code but its parser, for the baselines: it waits in
// td_receive, parses each object into the program's JsonObject and hands the objects to the main
// thread's event loop in batches: one wake-up (an eventfd that a QSocketNotifier watches, the
// cheapest that Qt's event loop offers, cheaper than a queued call) for everything that came
// while the main thread was busy, so that a burst costs one wake-up, not one per object. It is
// the least that any design with a receive thread and a window pays for what TDLib sends.

#include "core/json/json_object.h"
#include "support/bench_tdjson_control.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace corvelle::bench {

class BatchReceiver {
public:
    /// `handle` runs on the main thread for every object, in the order they came.
    explicit BatchReceiver(std::function<void(JsonObject)> handle)
        : _handle(std::move(handle))
        , _wakeUp(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
        , _notifier(_wakeUp, QSocketNotifier::Read)
        , _thread([this](std::stop_token stop) { _receive(stop); })
    {
        QObject::connect(&_notifier, &QSocketNotifier::activated, [this] {
            std::uint64_t count;
            [[maybe_unused]] const auto read = ::read(_wakeUp, &count, sizeof count);
            _drain();
        });
    }

    ~BatchReceiver()
    {
        _thread.request_stop();
        bench_tdjson_interrupt_receive();
        _thread.join();
        _notifier.setEnabled(false);
        ::close(_wakeUp);
    }

    BatchReceiver(const BatchReceiver &) = delete;
    BatchReceiver &operator=(const BatchReceiver &) = delete;

private:
    void _receive(std::stop_token stop)
    {
        while (!stop.stop_requested()) {
            const char *text = td_receive(2.0);
            if (!text)
                continue;
            JsonObject object = JsonObject::parse(text);
            bool wake = false;
            {
                std::lock_guard lock(_mutex);
                _waiting.push_back(std::move(object));
                wake = !std::exchange(_drainPosted, true);
            }
            if (wake) {
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(_wakeUp, &one, sizeof one);
            }
        }
    }

    void _drain()
    {
        {
            std::lock_guard lock(_mutex);
            _draining.swap(_waiting);
            _drainPosted = false;
        }
        for (JsonObject &object : _draining)
            _handle(std::move(object));
        _draining.clear();
    }

    std::function<void(JsonObject)> _handle;
    int _wakeUp;
    QSocketNotifier _notifier;
    std::mutex _mutex;
    std::vector<JsonObject> _waiting;
    bool _drainPosted = false;
    /// Main thread only.
    std::vector<JsonObject> _draining;
    std::jthread _thread; // last: it starts once everything it uses is there
};

} // namespace corvelle::bench
