// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scope/service_scope.h"

#include "core/scope/callbacks.h"

#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace corvelle {

// Holds the parts of the scope that do not depend on a provider's type: guarding creation
// contexts, working out which values are in use, batching recomputations and tearing everything
// down. A change in observation leads to _updateActivity, which walks the dependency edges and
// queues dirty values that are in use; _schedule requests a tick, and _runFrame empties the queue
// before it calls the frame callbacks. _creationOrder lists the elements for both the activity
// walk and disposal, while _disposed stops each of these steps once the scope has ended.
CreationContext::CreationContext(std::weak_ptr<detail::ScopeElement> element, std::uint64_t generation)
    : _weakElement(std::move(element))
    , _generation(generation)
{
}

void CreationContext::onDispose(std::function<void()> hook)
{
    _element().addDisposeHook(std::move(hook));
}

Clock &CreationContext::clock() const
{
    return _element().scope().clock();
}

detail::ScopeElement &CreationContext::_element() const
{
    auto element = _weakElement.lock();
    // A creation function that suspends can resume after its value was invalidated; the generation
    // test then stops it from adding hooks or dependencies to the newer computation.
    if (!element || element->isDisposed() || element->generation() != _generation)
        throw StateError("A creation context was used after its value was recomputed or disposed.");
    // The scope owns the element for as long as it exists; the lock above only tested that.
    return *element;
}

ServiceScope::ServiceScope(Clock &clock, QObject *parent)
    : QObject(parent)
    , _clock(clock)
{
}

ServiceScope::~ServiceScope()
{
    dispose();
}

void ServiceScope::dispose()
{
    if (_disposed)
        return;
    // Set before any element is disposed, so a dispose hook that calls back finds the scope
    // closed: a nested dispose() returns at once and a read throws.
    _disposed = true;
    _scheduled.clear();
    for (auto *element : _disposalOrder())
        element->dispose();
    _frameCallbacks->clear();
}

void ServiceScope::requestFrame()
{
    if (_frameRequested || _disposed)
        return;
    _frameRequested = true;
    QTimer::singleShot(0, this, [this] { _runFrame(); });
}

ScopeSubscription ServiceScope::onFrame(std::function<void()> callback)
{
    const auto id = ++_lastFrameCallbackId;
    _frameCallbacks->emplace(id, std::move(callback));
    // The handle holds the map weakly, so ending it after the scope is gone does nothing.
    return ScopeSubscription([weak = std::weak_ptr(_frameCallbacks), id] {
        if (auto callbacks = weak.lock())
            callbacks->erase(id);
    });
}

void ServiceScope::_insert(const void *key, std::shared_ptr<detail::ScopeElement> element)
{
    // The raw pointer has to be taken before the next line moves the shared pointer away.
    _creationOrder.push_back(element.get());
    _elements.emplace(key, std::move(element));
}

void ServiceScope::_updateActivity()
{
    if (_disposed)
        return;
    std::unordered_map<const detail::ScopeElement *, bool> known;
    std::function<bool(const detail::ScopeElement &)> isActive = [&](const detail::ScopeElement &element) {
        if (auto found = known.find(&element); found != known.end())
            return found->second;
        // A provisional answer, so that a walk that comes back to this element ends instead of
        // recursing forever.
        known[&element] = false;
        // If a screen observes P and P observes S, S has no direct observer but is active through
        // P, until P's observations are suspended.
        const bool active = element.hasDirectObservers()
            || std::ranges::any_of(element.dependents(), [&](const detail::ScopeElement *dependent) {
                                return !dependent->observationsSuspended() && isActive(*dependent);
                            });
        known[&element] = active;
        return active;
    };
    for (auto *element : _creationOrder) {
        const bool active = isActive(*element);
        element->setActive(active);
        if (active && element->isDirty())
            _schedule(*element);
    }
}

void ServiceScope::_schedule(detail::ScopeElement &element)
{
    const bool known = std::ranges::any_of(_scheduled, [&](const auto &weak) { return weak.lock().get() == &element; });
    if (!known)
        _scheduled.push_back(element.weak_from_this());
    requestFrame();
}

void ServiceScope::_runFrame()
{
    if (_disposed)
        return;
    // Recomputations first, including those that they cause in turn. Frames requested by
    // observers meanwhile are this one.
    while (!_scheduled.empty() && !_disposed) {
        // Taken off the queue before it runs, because a recomputation may append to _scheduled or
        // queue this same element again.
        auto element = _scheduled.front().lock();
        _scheduled.erase(_scheduled.begin());
        // Checked again here: since it was queued, a read may have brought the value up to date,
        // or its last observer may have left.
        if (element && element->isDirty() && element->isActive())
            element->recompute();
    }
    // Cleared only after the queue is empty, so requests made by recomputations add no extra tick,
    // while one made by a frame callback below starts a new tick.
    _frameRequested = false;
    if (_disposed)
        return;

    // The callbacks stay alive while they run, even if one of them ends the scope.
    const auto callbacks = _frameCallbacks;
    detail::callEachReportingErrors(*callbacks, "a frame callback");
}

std::vector<detail::ScopeElement *> ServiceScope::_disposalOrder() const
{
    // Each value before the values it observes; among values that do not depend on each
    // other, the later created first.
    std::vector<detail::ScopeElement *> order;
    std::unordered_set<const detail::ScopeElement *> placed;
    // With creation order B, A, C and B observing A, the first pass places C, skips A because B is
    // not placed yet, then places B; the second places A, giving C, B, A.
    while (order.size() < _creationOrder.size()) {
        bool progressed = false;
        for (auto it = _creationOrder.rbegin(); it != _creationOrder.rend(); ++it) {
            auto *element = *it;
            if (placed.contains(element))
                continue;
            if (std::ranges::all_of(element->dependents(),
                                    [&](auto *dependent) { return placed.contains(dependent); })) {
                order.push_back(element);
                placed.insert(element);
                progressed = true;
            }
        }
        if (!progressed) {
            // Only a dependency cycle gets here, and the scope refuses those; never loop forever.
            for (auto it = _creationOrder.rbegin(); it != _creationOrder.rend(); ++it)
                if (!placed.contains(*it))
                    order.push_back(*it);
            break;
        }
    }
    return order;
}

} // namespace corvelle
