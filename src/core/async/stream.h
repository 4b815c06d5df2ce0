// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/async/post.h"

#include <QPointer>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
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

/// One thing that a stream sends: a data event, an error or the end, kept while it waits to be
/// handed over.
template<typename T>
class StreamEvent {
public:
    static StreamEvent data(T event) { return StreamEvent(std::in_place_index<0>, std::move(event)); }
    static StreamEvent error(std::exception_ptr error) { return StreamEvent(std::in_place_index<1>, std::move(error)); }
    static StreamEvent done() { return StreamEvent(std::in_place_index<2>, Done{}); }

    /// Calls the one of the three that fits the event, with the data or the error.
    template<typename OnData, typename OnError, typename OnDone>
    void visit(OnData &&onData, OnError &&onError, OnDone &&onDone) const
    {
        if (_event.index() == 0)
            onData(std::get<0>(_event));
        else if (_event.index() == 1)
            onError(std::get<1>(_event));
        else
            onDone();
    }

    void sendTo(StreamSink<T> &sink) const
    {
        visit([&](const T &event) { sink.data(event); }, [&](const std::exception_ptr &error) { sink.error(error); },
              [&] { sink.done(); });
    }

private:
    struct Done {};

    template<std::size_t Index, typename Value>
    StreamEvent(std::in_place_index_t<Index> index, Value &&value)
        : _event(index, std::forward<Value>(value))
    {
    }

    std::variant<T, std::exception_ptr, Done> _event;
};

/// The listener's end of a subscription: delivers what its source sends, holds events back
/// while paused and hands them over, in order, once resumed.
template<typename T>
class SubscriptionCore final : public StreamSink<T>, public std::enable_shared_from_this<SubscriptionCore<T>> {
    using Event = StreamEvent<T>;

public:
    explicit SubscriptionCore(StreamListener<T> listener)
        : _listener(std::move(listener))
    {
    }

    void data(const T &event) override { _deliver(Event::data(event)); }
    void error(std::exception_ptr error) override { _deliver(Event::error(std::move(error))); }
    void done() override { _deliver(Event::done()); }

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
            postLater([self = this->shared_from_this()] { self->_flush(); });
    }

    bool isPaused() const { return _paused; }
    bool isCancelled() const { return _cancelled; }

private:
    void _deliver(Event event)
    {
        if (_cancelled)
            return;
        if (_paused || !_held.empty()) {
            _held.push_back(std::move(event));
            return;
        }
        _dispatch(event);
    }

    void _flush()
    {
        while (!_held.empty() && !_paused && !_cancelled) {
            Event event = std::move(_held.front());
            _held.pop_front();
            _dispatch(event);
        }
    }

    void _dispatch(const Event &event)
    {
        auto keepAlive = this->shared_from_this();
        event.visit(
            [&](const T &data) {
                if (_listener.onData)
                    _listener.onData(data);
            },
            [&](const std::exception_ptr &error) {
                if (_listener.onError)
                    _listener.onError(error);
            },
            [&] {
                _cancelled = true;
                _detach = nullptr;
                if (_listener.onDone)
                    _listener.onDone();
            });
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

    /// One event for the listeners of its moment, and what runs once they have it (only ever
    /// given with the end).
    struct Delivery {
        detail::StreamEvent<T> event;
        std::shared_ptr<const Sinks> sinks;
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
            for (const Delivery &delivery : batch) {
                for (const auto &sink : *delivery.sinks)
                    delivery.event.sendTo(*sink);
                if (delivery.onDelivered)
                    delivery.onDelivered();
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
                state->enqueue({detail::StreamEvent<T>::done(), std::make_shared<const Sinks>(Sinks{sink}), {}});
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
        _state->enqueue({detail::StreamEvent<T>::data(std::move(event)), _state->sinks, {}});
    }

    void addError(std::exception_ptr error)
    {
        if (_state->closed || _state->sinks->empty())
            return;
        _state->enqueue({detail::StreamEvent<T>::error(std::move(error)), _state->sinks, {}});
    }

    /// Ends the stream. `onDelivered` runs once every listener has been handed the end.
    void close(std::function<void()> onDelivered = {})
    {
        if (_state->closed) {
            if (onDelivered)
                _state->enqueue(
                    {detail::StreamEvent<T>::done(), std::make_shared<const Sinks>(), std::move(onDelivered)});
            return;
        }
        _state->closed = true;
        _state->enqueue({detail::StreamEvent<T>::done(), std::exchange(_state->sinks, std::make_shared<const Sinks>()),
                         std::move(onDelivered)});
    }

    bool isClosed() const { return _state->closed; }
    std::size_t listenerCount() const { return _state->sinks->size(); }

private:
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace corvelle
