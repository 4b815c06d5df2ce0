// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/error/errors.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <variant>

namespace corvelle {

// Records where a failure was made, and reads a text, a class or a stack trace out of an
// exception_ptr that may hold anything. The three free functions work alike: they rethrow the
// pointer and let the catch clauses pick the answer. Each tests for null first, because rethrowing
// a null exception_ptr is undefined.
Error::Error(std::string message)
    : _message(std::move(message))
    , _stackTrace(StackTrace::current())
{
}

Error::Error(std::string message, WithoutStackTrace)
    : _message(std::move(message))
{
}

const char *Error::what() const noexcept
{
    // The text is built on first use, since a constructor of Error could not reach the derived
    // class's text(). Keeping it in _what keeps the returned pointer valid. Nothing may leave a
    // noexcept function, so a failure here ends in the literal.
    try {
        if (_what.empty())
            _what = text();
        return _what.c_str();
    } catch (...) {
        return "corvelle::Error";
    }
}

std::string errorText(const std::exception_ptr &error)
{
    if (!error)
        return "null";
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.text();
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

ErrorClass errorClassOf(const std::exception_ptr &error)
{
    if (!error)
        return ErrorClass::ProgrammingError;
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.errorClass();
    } catch (const std::logic_error &) {
        return ErrorClass::ProgrammingError;
    } catch (const std::bad_cast &) {
        return ErrorClass::ProgrammingError;
    } catch (const std::bad_variant_access &) {
        // Derives directly from std::exception, so the logic_error clause does not catch it.
        return ErrorClass::ProgrammingError;
    } catch (const std::bad_optional_access &) {
        return ErrorClass::ProgrammingError;
    } catch (...) {
        return ErrorClass::OutsideFailure;
    }
}

StackTrace stackTraceOf(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.stackTrace();
    } catch (...) {
        return {};
    }
}

} // namespace corvelle
