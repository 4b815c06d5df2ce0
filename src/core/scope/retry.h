// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <exception>
#include <optional>

namespace corvelle {

/// How many times in a row the scope retries a failing value.
inline constexpr int kMaxRetries = 10;

/// The scope's one retry rule: how long to wait before the next attempt of a value that has
/// been retried `retryCount` times and failed with `error`, or nothing when it must not be
/// retried. Dependency errors and programming errors are never retried; outside failures wait
/// 200 ms, doubling with each retry up to 6400 ms, at most ten times.
std::optional<std::chrono::milliseconds> retryDelay(int retryCount, const std::exception_ptr &error);

} // namespace corvelle
