// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/error/errors.h"

#include <cstdint>
#include <exception>
#include <string>

namespace corvelle {

/// Why TDLib rejected a request, for the rejections that the program tells apart; read by the
/// telegram layer's data side from TDLib's error (tdlib_errors.h), so that nothing above it
/// matches TDLib's error names.
enum class TelegramRejection {
    /// Any other: the message is TDLib's own words.
    Other,
    /// TDLib says the error must not be shown to the user (code 406).
    NotToBeShown,
    /// Too many attempts: retryAfterSeconds says how long to wait.
    FloodWait,
    PhoneNumberInvalid,
    PhoneNumberBanned,
    PhoneNumberFlood,
    PhoneCodeEmpty,
    PhoneCodeInvalid,
    PhoneCodeExpired,
    SendCodeUnavailable,
    PasswordHashInvalid,
    PhonePasswordFlood,
    EmailInvalid,
    EmailNotAllowed,
    EmailCodeInvalid,
    EmailVerifyExpired,
    CodeInvalid,
    PasswordRecoveryExpired,
    FirstNameInvalid,
    LastNameInvalid,
    /// The user may not write in the chat: the chat forbids it, or they are restricted or banned
    /// there.
    WriteForbidden,
    MessageTooLong,
    /// The other user has blocked the user, or the user has blocked them.
    UserBlocked,
    /// The chat's slow mode: retryAfterSeconds says how long until the next message may go.
    SlowMode,
    /// What was asked needs Telegram Premium: the user's own, or the other user's settings ask for it.
    PremiumRequired,
    /// The proxy could not be reached: no connection, or none in time.
    ProxyUnreachable,
    /// The proxy's server name or port is not valid, or the name is not found.
    ProxyAddressInvalid,
    /// The proxy refused the username and password, or wants a login that it was not given.
    ProxyLoginRefused,
    /// The MTProto proxy's secret is not one.
    ProxySecretInvalid,
    /// The proxy answered but would not connect on to Telegram.
    ProxyRefusedConnection,
    /// What answered does not speak the proxy's protocol (another kind of proxy, or none).
    ProxyProtocolMismatch,
};

/// The failure that TDLib reported for one request: its "error" object's code and message, and
/// what the program reads from them.
class TdlibException : public Error {
public:
    TdlibException(std::int64_t code, std::string message, TelegramRejection rejection = TelegramRejection::Other,
                   std::int64_t retryAfterSeconds = 0)
        // TDLib's "error" answers are outcomes like any other answer: no stack to capture.
        : Error(std::move(message), WithoutStackTrace{})
        , _code(code)
        , _rejection(rejection)
        , _retryAfterSeconds(retryAfterSeconds)
    {
    }

    std::int64_t code() const { return _code; }
    TelegramRejection rejection() const { return _rejection; }
    /// For a FloodWait or a SlowMode: the seconds to wait.
    std::int64_t retryAfterSeconds() const { return _retryAfterSeconds; }
    std::string text() const override { return "TdlibException(" + std::to_string(_code) + ", " + message() + ")"; }
    ErrorClass errorClass() const override { return ErrorClass::OutsideFailure; }

private:
    std::int64_t _code;
    TelegramRejection _rejection;
    std::int64_t _retryAfterSeconds;
};

/// Whether `error` is one that TDLib says must not be shown to the user (code 406): whatever
/// turns a request's failure into words on screen says nothing of it.
inline bool mustNotBeShown(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TdlibException &rejected) {
        return rejected.rejection() == TelegramRejection::NotToBeShown;
    } catch (...) {
        return false;
    }
}

} // namespace corvelle
