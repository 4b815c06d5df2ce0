// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/error/stack_trace.h"

#include <exception>
#include <string_view>

namespace corvelle {

/// Reports an error that nobody can receive (a dispose hook or a listen callback threw) to
/// the console through Qt's message handler, with its stack trace: the one the error carries,
/// or else `caughtAt`. DependencyErrors are not reported: the failure they wrap has been
/// handled where it happened.
void reportUncaughtError(const std::exception_ptr &error, std::string_view where,
                         const StackTrace &caughtAt = StackTrace::current());

} // namespace corvelle
