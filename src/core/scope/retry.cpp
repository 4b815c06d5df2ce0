// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scope/retry.h"

#include "core/error/errors.h"
#include "core/scope/dependency_error.h"

#include <algorithm>

namespace corvelle {

namespace {
constexpr std::chrono::milliseconds kFirstDelay{200};
constexpr std::chrono::milliseconds kLongestDelay{6400};
} // namespace

std::optional<std::chrono::milliseconds> retryDelay(int retryCount, const std::exception_ptr &error)
{
    if (retryCount >= kMaxRetries)
        return std::nullopt;
    if (DependencyError::isDependencyError(error))
        return std::nullopt;
    if (errorClassOf(error) == ErrorClass::ProgrammingError)
        return std::nullopt;
    // 200 * 2^6 already exceeds the cap, so the shift never grows past it.
    return std::min(kFirstDelay * (1 << std::min(retryCount, 6)), kLongestDelay);
}

} // namespace corvelle
