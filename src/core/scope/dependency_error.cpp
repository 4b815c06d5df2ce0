// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scope/dependency_error.h"

namespace corvelle {

DependencyError::DependencyError(std::exception_ptr error, StackTrace stackTrace)
    : Error("Tried to use a provider that is in error state.")
    , _wrappedError(std::move(error))
    , _wrappedStackTrace(std::move(stackTrace))
{
}

std::string DependencyError::text() const
{
    // The inner text already tells of the original failure, so this level adds only its own trace.
    if (isDependencyError(_wrappedError))
        return errorText(_wrappedError) + "\n\nAnd rethrown at:\n" + _wrappedStackTrace.toString();
    return "DependencyError: " + message() + "\n\nA provider threw the following exception:\n"
        + errorText(_wrappedError) + "\n\nThe stack trace of the exception:\n" + _wrappedStackTrace.toString();
}

bool DependencyError::isDependencyError(const std::exception_ptr &error)
{
    // std::rethrow_exception requires a non-null pointer, so null is answered here as "no
    // DependencyError".
    if (!error)
        return false;
    // An exception_ptr reveals its type only by being rethrown; catching by reference matches
    // derived classes too.
    try {
        std::rethrow_exception(error);
    } catch (const DependencyError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace corvelle
