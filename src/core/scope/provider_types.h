// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/async/stream.h"
#include "core/scope/async_value.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

// The provider kinds and the creation context, without the scope. Include provider.h, which
// brings the scope as well, to declare providers.
//
// Providers are the program's shared values, declared once as global constants:
//
//     extern const FutureProvider<std::monostate> telegramInitializationProvider;   // in a header
//     const FutureProvider<std::monostate> telegramInitializationProvider{[](CreationContext &context) ...};
//
// A provider is known by its address. The service scope creates its value on first use,
// keeps it until the scope ends, and recomputes, retries and disposes it (service_scope.h).

namespace corvelle {

class Clock;
class ServiceScope;
class CreationContext;

namespace detail {
class ScopeElement;

// QCoro's Task cannot carry std::monostate (its promise already uses monostate for "no value
// yet"), so a one-shot provider without data is computed by a Task<void>.
template<typename T>
struct ProviderTaskOf {
    using type = QCoro::Task<T>;
};
template<>
struct ProviderTaskOf<std::monostate> {
    using type = QCoro::Task<>;
};
} // namespace detail

/// What the creation function of a one-shot provider of T returns: QCoro::Task<T>, or
/// QCoro::Task<> for a provider of std::monostate (completion only).
template<typename T>
using ProviderTask = typename detail::ProviderTaskOf<T>::type;

/// A plain provider: its value is computed at once.
template<typename T>
struct Provider {
    std::function<T(CreationContext &)> create;
};

/// A one-shot provider: its value is an AsyncValue<T>, loading until the task completes.
template<typename T>
struct FutureProvider {
    std::function<ProviderTask<T>(CreationContext &)> create;
};

/// A stream provider: its value is an AsyncValue<T> whose data is the latest event.
template<typename T>
struct StreamProvider {
    std::function<Stream<T>(CreationContext &)> create;
};

/// What observing or reading a provider gives: the value itself for a plain provider, the
/// async value for the others.
template<typename P>
struct ProviderTraits;

template<typename T>
struct ProviderTraits<Provider<T>> {
    using Value = T;
    using Observed = T;
};

template<typename T>
struct ProviderTraits<FutureProvider<T>> {
    using Value = T;
    using Observed = AsyncValue<T>;
};

template<typename T>
struct ProviderTraits<StreamProvider<T>> {
    using Value = T;
    using Observed = AsyncValue<T>;
};

template<typename P>
using ObservedValue = typename ProviderTraits<std::remove_cvref_t<P>>::Observed;

/// What a creation function may do besides computing its value. Each computation gets a fresh
/// context; once the value is recomputed or disposed, the old context refuses with a state
/// error (a one-shot computation may still hold it after a co_await).
class CreationContext {
public:
    CreationContext(std::weak_ptr<detail::ScopeElement> element, std::uint64_t generation);
    CreationContext(const CreationContext &) = delete;
    CreationContext &operator=(const CreationContext &) = delete;

    /// The other provider's current value, created if needed. This value then depends on it:
    /// when it changes or fails, this value is reloaded. A failed plain provider raises a
    /// DependencyError wrapping its error (also while its retry is pending).
    template<typename P>
    ObservedValue<P> observe(const P &provider);

    /// Runs `hook` when this value is invalidated (before it is recomputed) or disposed. Hooks
    /// run in the order of registration; one that throws is reported and the rest still run.
    void onDispose(std::function<void()> hook);

    /// The scope's clock, for values that keep time of their own.
    Clock &clock() const;

private:
    detail::ScopeElement &_element() const;

    std::weak_ptr<detail::ScopeElement> _weakElement;
    std::uint64_t _generation;
};

} // namespace corvelle
