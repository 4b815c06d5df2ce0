// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Calling the scope's callbacks, whose errors nobody can receive. Internal to the scope.

#include "core/scope/error_report.h"

#include <cstdint>
#include <exception>
#include <map>
#include <string_view>
#include <vector>

namespace corvelle::detail {

/// Calls `callback`; what it throws is reported as uncaught in `where` (see reportUncaughtError)
/// and goes no further.
template<typename Callback>
void callReportingErrors(Callback &&callback, std::string_view where)
{
    try {
        callback();
    } catch (...) {
        reportUncaughtError(std::current_exception(), where);
    }
}

/// Gives each callback of `callbacks` to `invoke`, in the order of their ids, reporting what
/// throws as uncaught in `where` and going on with the next. A callback may change the set:
/// those it removes are not called any more, those it adds wait for the next time. Each is
/// called through a copy, so that removing itself does not end it while it runs. The caller
/// keeps `callbacks` alive for the whole call.
template<typename Callback, typename Invoke>
void callEachReportingErrors(const std::map<std::uint64_t, Callback> &callbacks, std::string_view where, Invoke invoke)
{
    std::vector<std::uint64_t> ids;
    ids.reserve(callbacks.size());
    for (const auto &entry : callbacks)
        ids.push_back(entry.first);
    for (auto id : ids) {
        auto found = callbacks.find(id);
        if (found == callbacks.end())
            continue;
        auto callback = found->second;
        callReportingErrors([&] { invoke(callback); }, where);
    }
}

/// The same for callbacks that take nothing.
template<typename Callback>
void callEachReportingErrors(const std::map<std::uint64_t, Callback> &callbacks, std::string_view where)
{
    callEachReportingErrors(callbacks, where, [](const Callback &callback) { callback(); });
}

} // namespace corvelle::detail
