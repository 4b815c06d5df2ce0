// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/error/stack_trace.h"

#include <exception>
#include <string>

namespace corvelle {

/// How the service scope treats a failure: outside failures (TDLib said no, a time-out, bad
/// input from outside, I/O) are worth retrying; programming errors are not.
enum class ErrorClass { ProgrammingError, OutsideFailure };

/// Base of the program's own failures. Each knows the text that screens show for it and its
/// class, and remembers where it was made.
class Error : public std::exception {
public:
    explicit Error(std::string message);

    const std::string &message() const { return _message; }
    /// The text that screens show, e.g. "Bad state: ..." for a StateError.
    virtual std::string text() const = 0;
    virtual ErrorClass errorClass() const = 0;
    const StackTrace &stackTrace() const { return _stackTrace; }

    const char *what() const noexcept override;

protected:
    /// For failures that are an expected outcome (a peer's refusal, say), which nobody debugs
    /// from a stack: making them costs no capture.
    struct WithoutStackTrace {};
    Error(std::string message, WithoutStackTrace);

private:
    std::string _message;
    StackTrace _stackTrace;
    mutable std::string _what;
};

/// An operation was used when the object was not in a state that allows it.
class StateError : public Error {
public:
    using Error::Error;
    std::string text() const override { return "Bad state: " + message(); }
    ErrorClass errorClass() const override { return ErrorClass::ProgrammingError; }
};

/// A caller passed something unusable (among them: a native library that cannot be loaded).
class ArgumentError : public Error {
public:
    using Error::Error;
    std::string text() const override { return "Invalid argument(s): " + message(); }
    ErrorClass errorClass() const override { return ErrorClass::ProgrammingError; }
};

/// A value of an unexpected type, such as a JSON member that should hold an integer.
class TypeError : public Error {
public:
    using Error::Error;
    std::string text() const override { return message(); }
    ErrorClass errorClass() const override { return ErrorClass::ProgrammingError; }
};

/// Something was not done in the time allowed.
class TimeoutException : public Error {
public:
    using Error::Error;
    std::string text() const override { return "TimeoutException: " + message(); }
    ErrorClass errorClass() const override { return ErrorClass::OutsideFailure; }
};

/// Data from outside that is malformed (text that is not UTF-8 or not JSON, say).
class FormatException : public Error {
public:
    using Error::Error;
    std::string text() const override { return "FormatException: " + message(); }
    ErrorClass errorClass() const override { return ErrorClass::OutsideFailure; }
};

/// The operating system refused something: a thread, a file, a folder, memory.
class IoException : public Error {
public:
    using Error::Error;
    std::string text() const override { return "IOException: " + message(); }
    ErrorClass errorClass() const override { return ErrorClass::OutsideFailure; }
};

/// The text that a screen shows for any failure, ours or not.
std::string errorText(const std::exception_ptr &error);

/// Programming error or outside failure, for any failure, ours or not. Standard logic errors
/// (std::invalid_argument, std::out_of_range, ...) and bad casts count as programming errors;
/// everything else as an outside failure.
ErrorClass errorClassOf(const std::exception_ptr &error);

/// Where the failure was made when it is one of ours; otherwise an empty trace.
StackTrace stackTraceOf(const std::exception_ptr &error);

} // namespace corvelle
