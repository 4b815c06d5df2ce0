// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scope/scope_element.h"

#include "core/scope/retry.h"
#include "core/scope/service_scope.h"

#include <algorithm>

namespace corvelle::detail {

namespace {
/// Clears `flag` when the scope of the guard ends, also by an exception.
struct FlagGuard {
    explicit FlagGuard(bool &flag)
        : flag(flag)
    {
        flag = true;
    }
    ~FlagGuard() { flag = false; }
    bool &flag;
};
} // namespace

ScopeElement::ScopeElement(ServiceScope &scope)
    : _scope(scope)
{
}

void ScopeElement::recompute()
{
    const bool reload = std::exchange(_reloadNext, false);
    // Cleared before enterLoading, because invalidate returns early on a dirty value; a listener's
    // invalidation then shows up in the check below.
    _dirty = false;
    // A retry comes through invalidate(false) and keeps its count, so its delays go on growing; a
    // reload starts again from zero.
    if (reload)
        _retryCount = 0;
    _clearDependencies();
    _observationsSuspended = false;

    auto keepAlive = shared_from_this();
    enterLoading(reload);
    // A listener of the loading state may have invalidated the value again; then that
    // recomputation is the one that counts.
    if (_dirty || _disposed)
        return;
    {
        FlagGuard creating(_creating);
        // The context is bound to this generation, which invalidate and dispose raise, so one from
        // an earlier computation can be told apart.
        start(std::make_shared<CreationContext>(weak_from_this(), _generation));
    }
    _scope._updateActivity();
}

void ScopeElement::invalidate(bool reload)
{
    if (_disposed)
        return;
    // Recorded before the dirty check, so a reload that follows a plain invalidation still turns
    // the pending recomputation into a reload.
    if (reload)
        _reloadNext = true;
    if (_dirty)
        return;
    _dirty = true;
    ++_generation;
    stopComputation();
    _retryTimer.reset();
    _observationsSuspended = true;
    // The dirty mark is already set, so a hook that invalidates this value again does not start a
    // second round.
    _runDisposeHooks();
    _scope._updateActivity();
}

void ScopeElement::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _dirty = false;
    ++_generation;
    _retryTimer.reset();
    _runDisposeHooks();
    stopComputation();
    _clearDependencies();
    // Both sides hold raw pointers, so each dependent must drop its pointer to this element.
    for (auto *dependent : std::exchange(_dependents, {}))
        std::erase(dependent->_dependencies, this);
    _observers.clear();
    clearListeners();
}

void ScopeElement::setActive(bool active)
{
    _active = active;
    applyActivity(active);
}

std::uint64_t ScopeElement::addObserver(std::function<void()> onChange)
{
    const auto id = nextId();
    _observers.emplace(id, std::move(onChange));
    return id;
}

void ScopeElement::removeObserver(std::uint64_t id)
{
    if (_disposed)
        return;
    _observers.erase(id);
    _scope._updateActivity();
}

void ScopeElement::addDependency(ScopeElement &dependency)
{
    if (std::ranges::find(_dependencies, &dependency) != _dependencies.end())
        return;
    _dependencies.push_back(&dependency);
    dependency._dependents.push_back(this);
}

void ScopeElement::addDisposeHook(std::function<void()> hook)
{
    _disposeHooks.push_back(std::move(hook));
}

void ScopeElement::notifyDependentsAndObservers()
{
    auto keepAlive = shared_from_this();
    // Loops over a copy, since the hooks that invalidate runs may change the list.
    for (auto *dependent : std::vector(_dependents))
        dependent->invalidate(true);

    if (_observers.empty())
        return;
    callEachReportingErrors(_observers, "an observer of a provider");
    _scope.requestFrame();
}

std::optional<std::chrono::milliseconds> ScopeElement::scheduleRetry(const std::exception_ptr &error)
{
    const auto delay = retryDelay(_retryCount, error);
    if (!delay)
        return std::nullopt;
    // With _retryCount at 3 the delay is 200 * 8 = 1600 ms; the timer raises the count to 4, so
    // another failure waits 3200 ms. The weak pointer keeps the timer from prolonging the
    // element's life.
    _retryTimer = _scope.clock().startTimer(*delay, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->_disposed)
            return;
        ++self->_retryCount;
        self->invalidate(false);
    });
    return delay;
}

void ScopeElement::_runDisposeHooks()
{
    // Taking the list first makes each hook run once; one registered meanwhile waits for the next
    // round.
    for (auto &hook : std::exchange(_disposeHooks, {}))
        callReportingErrors(hook, "a dispose hook");
}

void ScopeElement::_clearDependencies()
{
    for (auto *dependency : std::exchange(_dependencies, {}))
        std::erase(dependency->_dependents, this);
}

} // namespace corvelle::detail
