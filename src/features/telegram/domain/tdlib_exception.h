#pragma once

#include "core/error/errors.h"

#include <cstdint>
#include <string>

namespace corvelle {

/// The failure that TDLib reported for one request: its "error" object's code and message.
class TdlibException : public Error {
public:
    TdlibException(std::int64_t code, std::string message)
        : Error(std::move(message))
        , _code(code)
    {
    }

    std::int64_t code() const { return _code; }
    std::string text() const override
    {
        return "TdlibException(" + std::to_string(_code) + ", " + message() + ")";
    }
    ErrorClass errorClass() const override { return ErrorClass::OutsideFailure; }

private:
    std::int64_t _code;
};

} // namespace corvelle
