// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/error/stack_trace.h"

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

namespace corvelle {

/// A failed computation as an async value carries it: the error, where it was made, and
/// whether a retry of the computation is pending.
struct AsyncError {
    std::exception_ptr error;
    StackTrace stackTrace;
    bool retrying = false;

    /// Errors compare by identity: the same failure, not an equal-looking one.
    friend bool operator==(const AsyncError &a, const AsyncError &b)
    {
        return a.error == b.error && a.retrying == b.retrying;
    }
};

namespace detail {

/// Values compare by their own equality; a type without one counts as changed every time.
template<typename T>
bool sameValue(const T &a, const T &b)
{
    if constexpr (std::equality_comparable<T>)
        return a == b;
    else
        return false;
}

} // namespace detail

/// The observable state of a one-shot or stream value: loading, data or error, with what it
/// carries over from earlier states.
///
/// The loading mark is on every loading value, and on a data or error value while a refresh
/// recomputes it. A loading or error value may carry the value of an earlier data value; a
/// loading value carries an error while a retry is pending or when it came from an error value.
template<typename T>
class AsyncValue {
public:
    enum class Kind { Loading, Data, Error };

    /// Loading, nothing carried: a first computation.
    static AsyncValue loading() { return AsyncValue(Kind::Loading, true, std::nullopt, std::nullopt); }
    /// Data replaces whatever was there: no loading mark, nothing carried.
    static AsyncValue data(T value) { return AsyncValue(Kind::Data, false, std::move(value), std::nullopt); }
    static AsyncValue failure(std::exception_ptr error, StackTrace stackTrace)
    {
        return AsyncValue(Kind::Error, false, std::nullopt, AsyncError{std::move(error), std::move(stackTrace), false});
    }

    /// The state a reload starts from: loading, carrying this state's value and error.
    AsyncValue asReload() const { return AsyncValue(Kind::Loading, true, _value, _error); }
    /// The state a refresh starts from: the same kind with the loading mark.
    AsyncValue asRefresh() const { return AsyncValue(_kind, true, _value, _error); }
    /// A failure whose retry is pending: loading, carrying this state's value and the error.
    AsyncValue withRetry(AsyncError error) const
    {
        error.retrying = true;
        return AsyncValue(Kind::Loading, true, _value, std::move(error));
    }
    /// A failure that is final: an error value carrying this state's value.
    AsyncValue withFailure(AsyncError error) const
    {
        error.retrying = false;
        return AsyncValue(Kind::Error, false, _value, std::move(error));
    }

    Kind kind() const { return _kind; }
    bool isLoading() const { return _loadingMark; }
    bool hasValue() const { return _value.has_value(); }
    bool hasError() const { return _error.has_value(); }
    /// A data or error value that a refresh is recomputing; it stays on screen meanwhile.
    bool isRefreshing() const { return _loadingMark && _kind != Kind::Loading && (hasValue() || hasError()); }

    const std::optional<T> &value() const { return _value; }
    const std::optional<AsyncError> &error() const { return _error; }

    friend bool operator==(const AsyncValue &a, const AsyncValue &b)
    {
        if (a._kind != b._kind || a._loadingMark != b._loadingMark || a._error != b._error)
            return false;
        if (a._value.has_value() != b._value.has_value())
            return false;
        return !a._value || detail::sameValue(*a._value, *b._value);
    }

private:
    AsyncValue(Kind kind, bool loadingMark, std::optional<T> value, std::optional<AsyncError> error)
        : _kind(kind)
        , _loadingMark(loadingMark)
        , _value(std::move(value))
        , _error(std::move(error))
    {
    }

    Kind _kind;
    bool _loadingMark;
    std::optional<T> _value;
    std::optional<AsyncError> _error;
};

/// Chooses what to show for an async value and runs exactly one of the three actions:
/// loading while it loads (unless a refresh keeps the earlier outcome on screen), then the
/// error if it has one, else the data.
template<typename T, typename L, typename E, typename D>
auto when(const AsyncValue<T> &value, L &&onLoading, E &&onError, D &&onData) -> decltype(onLoading())
{
    if (value.isLoading() && !value.isRefreshing())
        return onLoading();
    if (value.hasError())
        return onError(value.error()->error, value.error()->stackTrace);
    return onData(*value.value());
}

} // namespace corvelle
