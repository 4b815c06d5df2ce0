// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/error/errors.h"
#include "core/scope/clock.h"
#include "core/scope/provider_types.h"
#include "core/scope/scope_element.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvelle {

/// The handle of an observation, a listener or a frame callback: it ends when the handle is
/// destroyed or reset. Outliving the scope is harmless.
class ScopeSubscription {
public:
    ScopeSubscription() = default;
    explicit ScopeSubscription(std::function<void()> end)
        : _end(std::move(end))
    {
    }
    ScopeSubscription(ScopeSubscription &&other) noexcept
        : _end(std::exchange(other._end, nullptr))
    {
    }
    ScopeSubscription &operator=(ScopeSubscription &&other) noexcept
    {
        if (this != &other) {
            reset();
            _end = std::exchange(other._end, nullptr);
        }
        return *this;
    }
    ~ScopeSubscription() { reset(); }

    void reset()
    {
        if (auto end = std::exchange(_end, nullptr))
            end();
    }
    explicit operator bool() const { return static_cast<bool>(_end); }

private:
    std::function<void()> _end;
};

/// The reactive service container at the root of the window. It creates each provider's value
/// the first time somebody asks for it, within that call; tells observers and listeners when a
/// value changes (only when the new value differs); recomputes the values that depend on a
/// changed one; retries failed computations by the retry rule (retry.h) with timers from its
/// clock; and disposes everything, dependents first, when it ends.
///
/// Recomputations are batched: invalidating a value that somebody observes schedules one tick
/// (a zero-delay timer) that runs every pending recomputation and then the frame callbacks, in
/// which screens rebuild. A value nobody observes or listens to is recomputed when it is next
/// asked for, and meanwhile keeps its stream paused.
///
/// Main thread only.
class ServiceScope : public QObject {
public:
    explicit ServiceScope(Clock &clock = realClock(), QObject *parent = nullptr);
    ~ServiceScope() override;

    /// The current value, created if needed, without observing it: the value itself for a plain
    /// provider (a DependencyError if its creation failed), the async value otherwise.
    template<typename P>
    ObservedValue<P> read(const P &provider);

    /// The plain provider's value if it exists, without creating it or observing it: nothing
    /// when it was never asked for, when its creation failed, or once the scope is disposed.
    template<typename T>
    std::optional<T> readIfCreated(const Provider<T> &provider) const;

    /// Recomputes the value keeping what it shows: data and errors stay on show with the loading
    /// mark until the new outcome arrives. Nothing happens to a value that was never created.
    template<typename P>
    void invalidate(const P &provider);

    /// Creates the value if needed and calls `onChange` on each later change, until the
    /// returned handle ends. Read the value with read(). Never throws for a failed value;
    /// reading it does.
    template<typename P>
    [[nodiscard]] ScopeSubscription observe(const P &provider, std::function<void()> onChange);

    /// Creates the value if needed and calls `onChange(previous, next)` at the moment of each
    /// later change, never for the value that is current now. A callback that throws is
    /// reported; the others still get the change.
    template<typename P>
    [[nodiscard]] ScopeSubscription
    listen(const P &provider, std::function<void(const ObservedValue<P> &, const ObservedValue<P> &)> onChange);

    /// For tests: computes `provider` with `create` in this scope. Only before its first use.
    template<typename P, typename F>
    void overrideWith(const P &provider, F create);

    /// Disposes every value, each before the values it observes. Later use raises a StateError.
    void dispose();
    bool isDisposed() const { return _disposed; }

    /// Schedules the batching tick if none is pending.
    void requestFrame();
    /// Called in each tick, after the pending recomputations have run.
    [[nodiscard]] ScopeSubscription onFrame(std::function<void()> callback);

    Clock &clock() const { return _clock; }

private:
    friend class CreationContext;
    friend class detail::ScopeElement;

    /// The provider's value, created or brought up to date.
    template<typename P>
    std::shared_ptr<typename detail::ElementOf<P>::type> _elementFor(const P &provider);

    void _insert(const void *key, std::shared_ptr<detail::ScopeElement> element);
    /// Works out which values are observed, directly or through others; pauses or resumes
    /// streams, and schedules pending recomputations of values that became observed.
    void _updateActivity();
    void _schedule(detail::ScopeElement &element);
    void _runFrame();
    std::vector<detail::ScopeElement *> _disposalOrder() const;

    Clock &_clock;
    std::unordered_map<const void *, std::shared_ptr<detail::ScopeElement>> _elements;
    std::vector<detail::ScopeElement *> _creationOrder;
    std::unordered_map<const void *, std::shared_ptr<void>> _overrides;
    std::vector<std::weak_ptr<detail::ScopeElement>> _scheduled;
    using FrameCallbacks = std::map<std::uint64_t, std::function<void()>>;
    std::shared_ptr<FrameCallbacks> _frameCallbacks = std::make_shared<FrameCallbacks>();
    std::uint64_t _lastFrameCallbackId = 0;
    bool _frameRequested = false;
    bool _disposed = false;
};

template<typename P>
std::shared_ptr<typename detail::ElementOf<P>::type> ServiceScope::_elementFor(const P &provider)
{
    using Element = typename detail::ElementOf<P>::type;
    if (_disposed)
        throw StateError("The service scope was disposed; its values can no longer be used.");
    const void *key = &provider;
    if (auto found = _elements.find(key); found != _elements.end()) {
        auto element = std::static_pointer_cast<Element>(found->second);
        if (element->isCreating())
            throw StateError("A provider depends on itself.");
        if (element->isDirty())
            element->recompute();
        return element;
    }
    auto create = provider.create;
    if (auto found = _overrides.find(key); found != _overrides.end())
        create = *std::static_pointer_cast<decltype(provider.create)>(found->second);
    auto element = std::make_shared<Element>(*this, std::move(create));
    _insert(key, element);
    element->recompute();
    return element;
}

template<typename P>
ObservedValue<P> ServiceScope::read(const P &provider)
{
    return _elementFor(provider)->observedValue();
}

template<typename T>
std::optional<T> ServiceScope::readIfCreated(const Provider<T> &provider) const
{
    if (_disposed)
        return std::nullopt;
    const auto found = _elements.find(&provider);
    if (found == _elements.end())
        return std::nullopt;
    const auto &state = std::static_pointer_cast<detail::PlainElement<T>>(found->second)->state();
    if (state.error() || !state.hasValue())
        return std::nullopt;
    return *state.value();
}

template<typename P>
void ServiceScope::invalidate(const P &provider)
{
    if (_disposed)
        return;
    if (auto found = _elements.find(&provider); found != _elements.end())
        found->second->invalidate(false);
}

template<typename P>
ScopeSubscription ServiceScope::observe(const P &provider, std::function<void()> onChange)
{
    auto element = _elementFor(provider);
    const auto id = element->addObserver(std::move(onChange));
    _updateActivity();
    return ScopeSubscription([weak = std::weak_ptr(element), id] {
        if (auto element = weak.lock())
            element->removeObserver(id);
    });
}

template<typename P>
ScopeSubscription ServiceScope::listen(const P &provider,
                                       std::function<void(const ObservedValue<P> &, const ObservedValue<P> &)> onChange)
{
    auto element = _elementFor(provider);
    const auto id = element->addListener(std::move(onChange));
    _updateActivity();
    return ScopeSubscription([weak = std::weak_ptr(element), id] {
        auto element = weak.lock();
        if (!element || element->isDisposed())
            return;
        element->removeListener(id);
        element->scope()._updateActivity();
    });
}

template<typename P, typename F>
void ServiceScope::overrideWith(const P &provider, F create)
{
    if (_elements.contains(&provider))
        throw StateError("A provider can only be overridden before its first use.");
    _overrides[&provider] = std::make_shared<decltype(provider.create)>(std::move(create));
}

template<typename P>
ObservedValue<P> CreationContext::observe(const P &provider)
{
    detail::ScopeElement &self = _element();
    auto dependency = self.scope()._elementFor(provider);
    // The edge comes first, so that a failed dependency that recovers reloads this value.
    self.addDependency(*dependency);
    self.scope()._updateActivity();
    return dependency->observedValue();
}

} // namespace corvelle
