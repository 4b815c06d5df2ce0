// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/error/errors.h"
#include "core/scope/async_value.h"

#include <string>

namespace corvelle::testing {

/// What the selection rule picks for `value`: "loading", "error " and the error's text, or "data "
/// and the number.
inline std::string shown(const AsyncValue<int> &value)
{
    return when(
        value, [] { return std::string("loading"); },
        [](const std::exception_ptr &error, const StackTrace &) { return "error " + errorText(error); },
        [](int data) { return "data " + std::to_string(data); });
}

} // namespace corvelle::testing
