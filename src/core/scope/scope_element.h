// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The service scope's record of one provider's value. Internal to the scope.

#include "core/error/errors.h"
#include "core/scope/async_value.h"
#include "core/scope/callbacks.h"
#include "core/scope/clock.h"
#include "core/scope/dependency_error.h"
#include "core/scope/error_report.h"
#include "core/scope/provider_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvelle::detail {

/// What every value has, whatever its kind: its place in the dependency graph, its observers,
/// its dispose hooks, its retry count and timer, and the marks that drive recomputation.
///
/// The generation grows with every invalidation and at disposal; whatever a computation
/// started (a pending task, a stream subscription, a creation context) carries the generation
/// it belongs to and is ignored once that is over.
class ScopeElement : public std::enable_shared_from_this<ScopeElement> {
public:
    explicit ScopeElement(ServiceScope &scope);
    virtual ~ScopeElement() = default;
    ScopeElement(const ScopeElement &) = delete;
    ScopeElement &operator=(const ScopeElement &) = delete;

    ServiceScope &scope() const { return _scope; }
    std::uint64_t generation() const { return _generation; }
    bool isDirty() const { return _dirty; }
    bool isCreating() const { return _creating; }
    bool isDisposed() const { return _disposed; }
    bool isActive() const { return _active; }

    /// Runs the creation function (again) with a fresh context, first setting the loading state
    /// that fits: a reload when an observed value changed, otherwise a refresh.
    void recompute();
    /// Marks the value for recomputation; `reload` when an observed value changed.
    void invalidate(bool reload);
    /// Ends the value for good: retry timer, dispose hooks, stream, pending result, edges.
    void dispose();

    /// Whether somebody observes or listens to this value, directly or through a value that
    /// observes it. A stream pauses while nobody does.
    void setActive(bool active);
    bool hasDirectObservers() const { return !_observers.empty() || listenerCount() > 0; }

    std::uint64_t addObserver(std::function<void()> onChange);
    void removeObserver(std::uint64_t id);

    /// Records that this value's computation observes `dependency`.
    void addDependency(ScopeElement &dependency);
    const std::vector<ScopeElement *> &dependents() const { return _dependents; }
    /// An invalidated value's observations no longer keep the values it observed active.
    bool observationsSuspended() const { return _observationsSuspended; }

    void addDisposeHook(std::function<void()> hook);

protected:
    /// Sets the state a recomputation starts from (nothing for a plain value).
    virtual void enterLoading(bool reload) = 0;
    /// Runs the creation function and sees to its outcome.
    virtual void start(const std::shared_ptr<CreationContext> &context) = 0;
    /// Cancels the stream subscription; a pending result is abandoned by the generation.
    virtual void stopComputation() = 0;
    virtual void applyActivity(bool active) = 0;
    virtual std::size_t listenerCount() const = 0;
    virtual void clearListeners() = 0;

    /// After a change of state: reloads the values that observe this one and tells the
    /// observers, who rebuild with the next frame.
    void notifyDependentsAndObservers();
    /// Starts the retry timer when the retry rule allows another attempt.
    std::optional<std::chrono::milliseconds> scheduleRetry(const std::exception_ptr &error);
    std::uint64_t nextId() { return ++_lastId; }

private:
    void _runDisposeHooks();
    void _clearDependencies();

    ServiceScope &_scope;
    std::uint64_t _generation = 0;
    std::uint64_t _lastId = 0;
    bool _dirty = false;
    bool _reloadNext = false;
    bool _creating = false;
    bool _disposed = false;
    bool _active = false;
    bool _observationsSuspended = false;
    int _retryCount = 0;
    std::unique_ptr<ClockTimer> _retryTimer;
    std::vector<std::function<void()>> _disposeHooks;
    std::vector<ScopeElement *> _dependencies;
    std::vector<ScopeElement *> _dependents;
    std::map<std::uint64_t, std::function<void()>> _observers;
};

/// The state every kind keeps: an async value, and the listeners who get each change. `V` is
/// what listeners are given: the value itself for a plain provider, the async value otherwise.
template<typename T, typename V>
class ValueElement : public ScopeElement {
public:
    using Listener = std::function<void(const V &previous, const V &next)>;
    using ScopeElement::ScopeElement;

    const AsyncValue<T> &state() const { return _state; }

    std::uint64_t addListener(Listener listener)
    {
        const auto id = nextId();
        _listeners.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(std::uint64_t id) { _listeners.erase(id); }

protected:
    /// Equal states change nothing. Otherwise the listeners get the change at once, then the
    /// dependents and observers are told.
    void setState(AsyncValue<T> next)
    {
        if (next == _state)
            return;
        auto keepAlive = shared_from_this();
        AsyncValue<T> previous = std::exchange(_state, std::move(next));
        _callListeners(previous);
        notifyDependentsAndObservers();
    }

    /// The failure steps: loading with the error while a retry is pending, else an error value.
    void fail(const std::exception_ptr &error)
    {
        StackTrace trace = stackTraceOf(error);
        if (trace.isEmpty())
            trace = StackTrace::current();
        AsyncError failure{error, std::move(trace), false};
        if (scheduleRetry(error))
            setState(_state.withRetry(std::move(failure)));
        else
            setState(_state.withFailure(std::move(failure)));
    }

    std::size_t listenerCount() const override { return _listeners.size(); }
    void clearListeners() override { _listeners.clear(); }

    AsyncValue<T> _state = AsyncValue<T>::loading();

private:
    void _callListeners(const AsyncValue<T> &previous)
    {
        if constexpr (std::is_same_v<V, T>) {
            // A plain value's listeners only see values; a failure has none to give them.
            if (!previous.hasValue() || _state.kind() != AsyncValue<T>::Kind::Data)
                return;
        }
        callEachReportingErrors(_listeners, "a listen callback", [&](const Listener &listener) {
            if constexpr (std::is_same_v<V, T>)
                listener(*previous.value(), *_state.value());
            else
                listener(previous, _state);
        });
    }

    std::map<std::uint64_t, Listener> _listeners;
};

template<typename T>
class PlainElement final : public ValueElement<T, T> {
public:
    using Create = std::function<T(CreationContext &)>;
    PlainElement(ServiceScope &scope, Create create)
        : ValueElement<T, T>(scope)
        , _create(std::move(create))
    {
    }

    /// The value, or a DependencyError when its creation failed (also while a retry is pending).
    T observedValue() const
    {
        if (const auto &error = this->_state.error())
            throw DependencyError(error->error, error->stackTrace);
        if (!this->_state.hasValue())
            throw StateError("A provider was used while its value was being created (it depends on itself).");
        return *this->_state.value();
    }

protected:
    // Computed within the call: there is no loading state for anybody to see.
    void enterLoading(bool) override {}

    void start(const std::shared_ptr<CreationContext> &context) override
    {
        const auto generation = this->generation();
        try {
            T value = _create(*context);
            if (generation == this->generation())
                this->setState(AsyncValue<T>::data(std::move(value)));
        } catch (...) {
            if (generation == this->generation())
                this->fail(std::current_exception());
        }
    }

    void stopComputation() override {}
    void applyActivity(bool) override {}

private:
    Create _create;
};

/// What one-shot and stream values share: an async value that shows loading while it is
/// recomputed, carrying what it had (a reload) or keeping its kind with the loading mark (a
/// refresh).
template<typename T, typename Computation>
class AsyncElement : public ValueElement<T, AsyncValue<T>> {
public:
    using Create = std::function<Computation(CreationContext &)>;
    AsyncElement(ServiceScope &scope, Create create)
        : ValueElement<T, AsyncValue<T>>(scope)
        , _create(std::move(create))
    {
    }

    const AsyncValue<T> &observedValue() const { return this->_state; }

protected:
    void enterLoading(bool reload) override
    {
        this->setState(reload ? this->_state.asReload() : this->_state.asRefresh());
    }

    Create _create;
};

template<typename T>
class FutureElement final : public AsyncElement<T, ProviderTask<T>> {
public:
    using AsyncElement<T, ProviderTask<T>>::AsyncElement;

protected:
    using AsyncElement<T, ProviderTask<T>>::_create;

    void start(const std::shared_ptr<CreationContext> &context) override
    {
        std::optional<ProviderTask<T>> task;
        try {
            task.emplace(_create(*context));
        } catch (...) {
            this->fail(std::current_exception());
            return;
        }
        _follow(std::move(*task), this->weak_from_this(), this->generation(), context);
    }

    // Nothing to cancel: the new generation abandons the pending result.
    void stopComputation() override {}
    void applyActivity(bool) override {}

private:
    // Runs detached: the task's frame frees itself when it ends. It holds only a weak handle,
    // so a result that arrives after the value was recomputed, or after the scope is gone,
    // touches nothing.
    static QCoro::Task<> _follow(ProviderTask<T> task, std::weak_ptr<ScopeElement> weak, std::uint64_t generation,
                                 std::shared_ptr<CreationContext> context)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            if constexpr (std::is_same_v<T, std::monostate>) {
                co_await std::move(task);
                value.emplace();
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        context.reset();
        auto element = std::static_pointer_cast<FutureElement>(weak.lock());
        if (!element || element->isDisposed() || element->generation() != generation)
            co_return;
        if (error)
            element->fail(error);
        else
            element->setState(AsyncValue<T>::data(std::move(*value)));
    }
};

template<typename T>
class StreamElement final : public AsyncElement<T, Stream<T>> {
public:
    using AsyncElement<T, Stream<T>>::AsyncElement;

protected:
    using AsyncElement<T, Stream<T>>::_create;

    void start(const std::shared_ptr<CreationContext> &context) override
    {
        Stream<T> stream;
        try {
            stream = _create(*context);
            if (!stream)
                throw StateError("A stream provider's creation function returned no stream.");
        } catch (...) {
            this->fail(std::current_exception());
            return;
        }
        auto current = [weak = this->weak_from_this(), generation = this->generation()]() {
            auto element = std::static_pointer_cast<StreamElement>(weak.lock());
            return element && !element->isDisposed() && element->generation() == generation ? element : nullptr;
        };
        _subscription = stream.listen(StreamListener<T>{[current](const T &event) {
                                                            if (auto element = current())
                                                                element->setState(AsyncValue<T>::data(event));
                                                        },
                                                        [current](std::exception_ptr error) {
                                                            if (auto element = current())
                                                                element->fail(error);
                                                        },
                                                        // The end of the stream changes nothing: the last data stays.
                                                        {}});
        applyActivity(this->isActive());
    }

    void stopComputation() override
    {
        _subscription.cancel();
        _subscription = {};
    }

    void applyActivity(bool active) override
    {
        if (active)
            _subscription.resume();
        else
            _subscription.pause();
    }

private:
    StreamSubscription<T> _subscription;
};

template<typename P>
struct ElementOf;
template<typename T>
struct ElementOf<Provider<T>> {
    using type = PlainElement<T>;
};
template<typename T>
struct ElementOf<FutureProvider<T>> {
    using type = FutureElement<T>;
};
template<typename T>
struct ElementOf<StreamProvider<T>> {
    using type = StreamElement<T>;
};

} // namespace corvelle::detail
