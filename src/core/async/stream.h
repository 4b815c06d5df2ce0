#pragma once

#include "core/async/post.h"

#include <QPointer>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace corvelle {

/// Where a stream's events go: data, errors and the one end of the stream.
template<typename T>
class StreamSink {
public:
    virtual ~StreamSink() = default;
    virtual void data(const T &event) = 0;
    virtual void error(std::exception_ptr error) = 0;
    virtual void done() = 0;
};

template<typename T>
struct StreamListener {
    std::function<void(const T &)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

namespace detail {

/// The listener's end of a subscription: delivers what its source sends, holds events back
/// while paused and hands them over, in order, once resumed.
template<typename T>
class SubscriptionCore final : public StreamSink<T>, public std::enable_shared_from_this<SubscriptionCore<T>> {
    struct Done {};
    using Event = std::variant<T, std::exception_ptr, Done>;

public:
    explicit SubscriptionCore(StreamListener<T> listener)
        : _listener(std::move(listener))
    {
    }

    void data(const T &event) override { deliver(Event(std::in_place_index<0>, event)); }
    void error(std::exception_ptr error) override { deliver(Event(std::in_place_index<1>, std::move(error))); }
    void done() override { deliver(Event(std::in_place_index<2>)); }

    void setDetach(std::function<void()> detach) { _detach = std::move(detach); }

    void cancel()
    {
        if (_cancelled)
            return;
        _cancelled = true;
        _held.clear();
        if (auto detach = std::exchange(_detach, nullptr))
            detach();
    }

    void pause() { _paused = true; }

    void resume()
    {
        if (!_paused || _cancelled)
            return;
        _paused = false;
        if (!_held.empty())
            postLater([self = this->shared_from_this()] { self->flush(); });
    }

    bool isPaused() const { return _paused; }
    bool isCancelled() const { return _cancelled; }

private:
    void deliver(Event event)
    {
        if (_cancelled)
            return;
        if (_paused || !_held.empty()) {
            _held.push_back(std::move(event));
            return;
        }
        dispatch(event);
    }

    void flush()
    {
        while (!_held.empty() && !_paused && !_cancelled) {
            Event event = std::move(_held.front());
            _held.pop_front();
            dispatch(event);
        }
    }

    void dispatch(const Event &event)
    {
        auto keepAlive = this->shared_from_this();
        if (event.index() == 0) {
            if (_listener.onData)
                _listener.onData(std::get<0>(event));
        } else if (event.index() == 1) {
            if (_listener.onError)
                _listener.onError(std::get<1>(event));
        } else {
            _cancelled = true;
            _detach = nullptr;
            if (_listener.onDone)
                _listener.onDone();
        }
    }

    StreamListener<T> _listener;
    std::function<void()> _detach;
    std::deque<Event> _held;
    bool _paused = false;
    bool _cancelled = false;
};

template<typename T>
class FilterSink final : public StreamSink<T> {
public:
    FilterSink(std::shared_ptr<StreamSink<T>> next, std::function<bool(const T &)> test)
        : _next(std::move(next))
        , _test(std::move(test))
    {
    }
    void data(const T &event) override
    {
        if (_test(event))
            _next->data(event);
    }
    void error(std::exception_ptr error) override { _next->error(std::move(error)); }
    void done() override { _next->done(); }

private:
    std::shared_ptr<StreamSink<T>> _next;
    std::function<bool(const T &)> _test;
};

} // namespace detail

/// The handle of one listener's subscription to a stream.
template<typename T>
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::shared_ptr<detail::SubscriptionCore<T>> core)
        : _core(std::move(core))
    {
    }

    /// Stops delivery at once; events on their way are dropped.
    void cancel()
    {
        if (_core)
            _core->cancel();
    }
    /// Holds events back until resume(), which delivers them in order on a later turn.
    void pause()
    {
        if (_core)
            _core->pause();
    }
    void resume()
    {
        if (_core)
            _core->resume();
    }
    bool isPaused() const { return _core && _core->isPaused(); }
    explicit operator bool() const { return _core != nullptr; }

private:
    std::shared_ptr<detail::SubscriptionCore<T>> _core;
};

/// A source of events that anybody can listen to. A stream only describes how to attach a
/// sink; what it delivers and when is up to its source (see BroadcastChannel).
template<typename T>
class Stream {
public:
    /// Attaches a sink to the source and gives back the function that detaches it.
    using Attach = std::function<std::function<void()>(std::shared_ptr<StreamSink<T>>)>;

    Stream() = default;
    explicit Stream(Attach attach)
        : _attach(std::move(attach))
    {
    }

    StreamSubscription<T> listen(StreamListener<T> listener) const
    {
        auto core = std::make_shared<detail::SubscriptionCore<T>>(std::move(listener));
        core->setDetach(_attach(core));
        return StreamSubscription<T>(std::move(core));
    }

    StreamSubscription<T> listen(std::function<void(const T &)> onData) const
    {
        return listen(StreamListener<T>{std::move(onData), {}, {}});
    }

    /// The events that pass `test`; errors and the end pass as they are.
    Stream<T> where(std::function<bool(const T &)> test) const
    {
        return Stream<T>([attach = _attach, test = std::move(test)](std::shared_ptr<StreamSink<T>> sink) {
            return attach(std::make_shared<detail::FilterSink<T>>(std::move(sink), test));
        });
    }

    explicit operator bool() const { return static_cast<bool>(_attach); }

private:
    Attach _attach;
};

/// A broadcast channel: every event goes to the listeners attached at the moment it is added,
/// always later, from the event loop, in the order of adding. Nothing is kept for listeners who
/// come later. Closing sends each listener the end of the stream; a listener who comes after
/// that gets the end at once (on a later turn, like every event).
///
/// What is added before the channel's next delivery turn is delivered in that one turn: a burst
/// of events costs one queued call, not one each. Each event still goes to the listeners of its
/// own moment, which are kept as an immutable list that attaching and detaching replace.
template<typename T>
class BroadcastChannel {
    using Sinks = std::vector<std::shared_ptr<StreamSink<T>>>;

    /// One event for the listeners of its moment: data, an error, or the end (with what runs
    /// once the listeners have it).
    struct Delivery {
        enum class Kind { Data, Error, Done };
        Kind kind;
        std::shared_ptr<const Sinks> sinks;
        std::optional<T> event;
        std::exception_ptr error;
        std::function<void()> onDelivered;
    };

    struct State : std::enable_shared_from_this<State> {
        QObject context;
        std::shared_ptr<const Sinks> sinks = std::make_shared<const Sinks>();
        std::deque<Delivery> pending;
        bool deliveryScheduled = false;
        bool closed = false;

        void enqueue(Delivery delivery)
        {
            pending.push_back(std::move(delivery));
            if (std::exchange(deliveryScheduled, true))
                return;
            postLater(&context, [weak = this->weak_from_this()] {
                if (auto self = weak.lock())
                    self->deliver();
            });
        }

        /// Hands over what is pending now; what the listeners add meanwhile waits for the next turn.
        void deliver()
        {
            deliveryScheduled = false;
            std::deque<Delivery> batch = std::exchange(pending, {});
            for (Delivery &delivery : batch) {
                switch (delivery.kind) {
                case Delivery::Kind::Data:
                    for (const auto &sink : *delivery.sinks)
                        sink->data(*delivery.event);
                    break;
                case Delivery::Kind::Error:
                    for (const auto &sink : *delivery.sinks)
                        sink->error(delivery.error);
                    break;
                case Delivery::Kind::Done:
                    for (const auto &sink : *delivery.sinks)
                        sink->done();
                    if (delivery.onDelivered)
                        delivery.onDelivered();
                    break;
                }
            }
        }
    };

public:
    BroadcastChannel() = default;
    BroadcastChannel(const BroadcastChannel &) = delete;
    BroadcastChannel &operator=(const BroadcastChannel &) = delete;

    Stream<T> stream() const
    {
        return Stream<T>([state = _state](std::shared_ptr<StreamSink<T>> sink) -> std::function<void()> {
            if (state->closed) {
                state->enqueue({Delivery::Kind::Done, std::make_shared<const Sinks>(Sinks{sink}), {}, {}, {}});
                return [] {};
            }
            auto sinks = std::make_shared<Sinks>(*state->sinks);
            sinks->push_back(sink);
            state->sinks = std::move(sinks);
            return [weak = std::weak_ptr<State>(state), raw = sink.get()] {
                auto state = weak.lock();
                if (!state)
                    return;
                auto sinks = std::make_shared<Sinks>(*state->sinks);
                std::erase_if(*sinks, [raw](const auto &s) { return s.get() == raw; });
                state->sinks = std::move(sinks);
            };
        });
    }

    void add(T event)
    {
        if (_state->closed || _state->sinks->empty())
            return;
        _state->enqueue({Delivery::Kind::Data, _state->sinks, std::move(event), {}, {}});
    }

    void addError(std::exception_ptr error)
    {
        if (_state->closed || _state->sinks->empty())
            return;
        _state->enqueue({Delivery::Kind::Error, _state->sinks, std::nullopt, std::move(error), {}});
    }

    /// Ends the stream. `onDelivered` runs once every listener has been handed the end.
    void close(std::function<void()> onDelivered = {})
    {
        if (_state->closed) {
            if (onDelivered)
                _state->enqueue({Delivery::Kind::Done, std::make_shared<const Sinks>(), std::nullopt, {}, std::move(onDelivered)});
            return;
        }
        _state->closed = true;
        _state->enqueue({Delivery::Kind::Done, std::exchange(_state->sinks, std::make_shared<const Sinks>()),
                         std::nullopt, {}, std::move(onDelivered)});
    }

    bool isClosed() const { return _state->closed; }
    std::size_t listenerCount() const { return _state->sinks->size(); }

private:
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace corvelle
