// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>

namespace corvelle::testing {

/// The error inside `error` as an `E`, or nullptr when it is something else. The pointer lives
/// as long as `error` does.
template<typename E>
const E *errorAs(const std::exception_ptr &error)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}

} // namespace corvelle::testing
