// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/error/errors.h"

#include <exception>

namespace corvelle {

/// Raised when somebody uses a value of the service scope whose computation failed. It wraps
/// that failure and the stack trace that came with it. The scope never retries it and never
/// reports it: the failure it wraps has its own place.
class DependencyError : public Error {
public:
    DependencyError(std::exception_ptr error, StackTrace stackTrace);

    const std::exception_ptr &wrappedError() const { return _wrappedError; }
    const StackTrace &wrappedStackTrace() const { return _wrappedStackTrace; }

    /// A DependencyError of a DependencyError shows the inner text and where it was rethrown;
    /// otherwise the text names the failure and its stack trace.
    std::string text() const override;
    /// Never retried, which is what matters; the scope tests for it before asking the class.
    ErrorClass errorClass() const override { return ErrorClass::ProgrammingError; }

    static bool isDependencyError(const std::exception_ptr &error);

private:
    std::exception_ptr _wrappedError;
    StackTrace _wrappedStackTrace;
};

} // namespace corvelle
