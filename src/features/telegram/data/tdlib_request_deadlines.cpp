// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_request_deadlines.h"

#include "core/error/errors.h"

#include <algorithm>
#include <iterator>

namespace corvelle {

TdlibRequestDeadlines::TdlibRequestDeadlines(Clock &clock, std::weak_ptr<TdlibRequestCorrelator> correlator)
    : _clock(clock)
    , _correlator(std::move(correlator))
{
}

TdlibRequestDeadlines::Key TdlibRequestDeadlines::add(Completer<JsonObject> answer, std::string id, std::string type,
                                                      std::optional<std::chrono::milliseconds> timeout)
{
    const Key key{timeout ? _clock.now() + *timeout : kNever, _nextSequence++};
    _waiting.emplace(key, Waiting{std::move(answer), std::move(id), std::move(type)});
    if (timeout && (!_armedFor || key.first < *_armedFor))
        _arm(key.first);
    return key;
}

void TdlibRequestDeadlines::abandonUntimed(const std::exception_ptr &error)
{
    const auto keepAlive = shared_from_this();
    // Taken out first, as in _expire: failing one resumes its caller at once.
    while (!_waiting.empty() && std::prev(_waiting.end())->first.first == kNever) {
        auto node = _waiting.extract(std::prev(_waiting.end()));
        if (auto correlator = _correlator.lock())
            correlator->cancel(node.mapped().id);
        node.mapped().answer.completeError(error);
    }
}

void TdlibRequestDeadlines::_arm(std::chrono::milliseconds at)
{
    _armedFor = at;
    // Replacing the timer cancels the one set before, also while that one is firing.
    _timer = _clock.startTimer(std::max(at - _clock.now(), std::chrono::milliseconds::zero()), [this] { _expire(); });
}

void TdlibRequestDeadlines::_expire()
{
    // The requests resumed here may hold the last references to this object.
    const auto keepAlive = shared_from_this();
    _armedFor.reset();
    // Each entry is taken out before its request is failed: failing it resumes the waiting
    // coroutine at once, and that may send new requests and so add entries, and set the timer
    // for them.
    while (!_waiting.empty() && _waiting.begin()->first.first <= _clock.now()) {
        auto node = _waiting.extract(_waiting.begin());
        Waiting &waiting = node.mapped();
        if (auto correlator = _correlator.lock())
            correlator->cancel(waiting.id);
        waiting.answer.completeError(
            std::make_exception_ptr(TimeoutException("TDLib request timed out: " + waiting.type)));
    }
    // A request added above may have set the timer for its own, later time-out; the earliest
    // one still waiting decides.
    const bool timed = !_waiting.empty() && _waiting.begin()->first.first != kNever;
    if (timed && (!_armedFor || _waiting.begin()->first.first < *_armedFor))
        _arm(_waiting.begin()->first.first);
}

} // namespace corvelle
