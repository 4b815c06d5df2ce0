// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/async/completer.h"
#include "core/json/json_object.h"
#include "core/scope/clock.h"
#include "features/telegram/data/tdlib_request_correlator.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace corvelle {

/// How long a request to TDLib waits for its answer unless its sender says otherwise.
inline constexpr std::chrono::milliseconds kTdlibRequestTimeout{10000};

/// The time-outs of the requests that wait for their answer, all on one timer of the clock, which
/// is set for the earliest of them. A request costs an entry here rather than a timer of its own
/// (an object, a connection, and a timer registered with the event dispatcher and taken down
/// again, on every round trip). An answered request's entry goes at once; the timer is left as it
/// is and, should it fire for nothing, is set again for the next time-out.
///
/// Waiting requests hold it, so it outlives the bridge for as long as any of them waits: a request
/// still ends by its own time-out after the bridge is disposed. Main thread only.
class TdlibRequestDeadlines : public std::enable_shared_from_this<TdlibRequestDeadlines> {
public:
    /// Orders requests by their time-out on the clock and, for the same time, by when they were
    /// sent.
    using Key = std::pair<std::chrono::milliseconds, std::uint64_t>;

    /// `clock` must outlive every request that waits here.
    TdlibRequestDeadlines(Clock &clock, std::weak_ptr<TdlibRequestCorrelator> correlator);

    TdlibRequestDeadlines(const TdlibRequestDeadlines &) = delete;
    TdlibRequestDeadlines &operator=(const TdlibRequestDeadlines &) = delete;

    /// Fails `answer` with the time-out error for `type` once `timeout` has passed on the clock,
    /// unless `forget` comes first; the correlator forgets `id` then. Without a `timeout` the
    /// request waits, with no timer, until `forget` or `abandonUntimed`.
    Key add(Completer<JsonObject> answer, std::string id, std::string type,
            std::optional<std::chrono::milliseconds> timeout);

    /// Ends every request without a time-out with `error`: what the bridge does when it goes
    /// without being disposed, since no answer will reach them and no clock would end them.
    void abandonUntimed(const std::exception_ptr &error);

    /// Drops the entry; one that has already run out, or is unknown, is ignored.
    void forget(const Key &key) { _waiting.erase(key); }

private:
    struct Waiting {
        Completer<JsonObject> answer;
        std::string id;
        std::string type;
    };

    /// The place of the requests without a time-out: after every time-out, never due.
    static constexpr std::chrono::milliseconds kNever = std::chrono::milliseconds::max();

    void _arm(std::chrono::milliseconds at);
    void _expire();

    Clock &_clock;
    std::weak_ptr<TdlibRequestCorrelator> _correlator;
    std::map<Key, Waiting> _waiting;
    std::uint64_t _nextSequence = 0;
    std::unique_ptr<ClockTimer> _timer;
    /// The time-out the timer is set for, while it runs.
    std::optional<std::chrono::milliseconds> _armedFor;
};

} // namespace corvelle
