// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_errors.h"

#include <optional>
#include <string_view>
#include <utility>

namespace corvelle {

namespace {

/// Telegram's error names, which TDLib passes on as the message.
constexpr std::pair<std::string_view, TelegramRejection> kNames[] = {
    {"PHONE_NUMBER_INVALID", TelegramRejection::PhoneNumberInvalid},
    {"PHONE_NUMBER_BANNED", TelegramRejection::PhoneNumberBanned},
    {"PHONE_NUMBER_FLOOD", TelegramRejection::PhoneNumberFlood},
    {"PHONE_CODE_EMPTY", TelegramRejection::PhoneCodeEmpty},
    {"PHONE_CODE_INVALID", TelegramRejection::PhoneCodeInvalid},
    {"PHONE_CODE_EXPIRED", TelegramRejection::PhoneCodeExpired},
    {"SEND_CODE_UNAVAILABLE", TelegramRejection::SendCodeUnavailable},
    {"PASSWORD_HASH_INVALID", TelegramRejection::PasswordHashInvalid},
    {"PHONE_PASSWORD_FLOOD", TelegramRejection::PhonePasswordFlood},
    {"EMAIL_INVALID", TelegramRejection::EmailInvalid},
    {"EMAIL_NOT_ALLOWED", TelegramRejection::EmailNotAllowed},
    {"EMAIL_CODE_INVALID", TelegramRejection::EmailCodeInvalid},
    {"EMAIL_VERIFY_EXPIRED", TelegramRejection::EmailVerifyExpired},
    {"CODE_INVALID", TelegramRejection::CodeInvalid},
    {"PASSWORD_RECOVERY_EXPIRED", TelegramRejection::PasswordRecoveryExpired},
    {"FIRSTNAME_INVALID", TelegramRejection::FirstNameInvalid},
    {"LASTNAME_INVALID", TelegramRejection::LastNameInvalid},
    // Telegram's names for a chat the user may not write in, and TDLib's words when it knows so
    // before sending.
    {"CHAT_WRITE_FORBIDDEN", TelegramRejection::WriteForbidden},
    {"CHAT_RESTRICTED", TelegramRejection::WriteForbidden},
    {"USER_BANNED_IN_CHANNEL", TelegramRejection::WriteForbidden},
    {"CHAT_SEND_PLAIN_FORBIDDEN", TelegramRejection::WriteForbidden},
    {"Have no write access to the chat", TelegramRejection::WriteForbidden},
    {"Not enough rights to send text messages to the chat", TelegramRejection::WriteForbidden},
    {"MESSAGE_TOO_LONG", TelegramRejection::MessageTooLong},
    {"Message is too long", TelegramRejection::MessageTooLong},
    // TDLib passes a block on as Telegram names it: the other user blocked the user, or the user
    // blocked them.
    {"USER_IS_BLOCKED", TelegramRejection::UserBlocked},
    {"YOU_BLOCKED_USER", TelegramRejection::UserBlocked},
    {"PREMIUM_ACCOUNT_REQUIRED", TelegramRejection::PremiumRequired},
    {"PRIVACY_PREMIUM_REQUIRED", TelegramRejection::PremiumRequired},
    {"The method is available only to Telegram Premium users", TelegramRejection::PremiumRequired},
};

/// How TDLib words the failures of a proxy (pingProxy, addProxy, and the connection through
/// one), by the start of the message: several end in an address or a code of their own.
constexpr std::pair<std::string_view, TelegramRejection> kProxyMessageStarts[] = {
    {"Failed to connect", TelegramRejection::ProxyUnreachable},
    {"Failed to open connection", TelegramRejection::ProxyUnreachable},
    {"Connection timeout expired", TelegramRejection::ProxyUnreachable},
    {"Connection closed", TelegramRejection::ProxyUnreachable},
    {"Response timeout expired", TelegramRejection::ProxyUnreachable},
    {"Ping timeout", TelegramRejection::ProxyUnreachable},
    {"Failed to resolve host", TelegramRejection::ProxyAddressInvalid},
    {"Failed to find valid IP address", TelegramRejection::ProxyAddressInvalid},
    {"Host is empty", TelegramRejection::ProxyAddressInvalid},
    {"Server name", TelegramRejection::ProxyAddressInvalid},
    {"Wrong port number", TelegramRejection::ProxyAddressInvalid},
    {"Wrong username or password", TelegramRejection::ProxyLoginRefused},
    {"Unsupported authentication mode", TelegramRejection::ProxyLoginRefused},
    {"Username is too long", TelegramRejection::ProxyLoginRefused},
    {"Password is too long", TelegramRejection::ProxyLoginRefused},
    {"Wrong proxy secret", TelegramRejection::ProxySecretInvalid},
    {"Wrong secret", TelegramRejection::ProxySecretInvalid},
    {"Unsupported proxy secret", TelegramRejection::ProxySecretInvalid},
    {"Receive error code", TelegramRejection::ProxyRefusedConnection},
    {"Unsupported socks", TelegramRejection::ProxyProtocolMismatch},
    {"Invalid response", TelegramRejection::ProxyProtocolMismatch},
    {"Wrong server response", TelegramRejection::ProxyProtocolMismatch},
};

/// The seconds after `form` at the start of `message`: one to twelve ASCII digits, nothing after
/// them; or nothing. Read by hand: every error answer comes through here, and most are not waits.
std::optional<long long> secondsAfter(std::string_view message, std::string_view form)
{
    if (!message.starts_with(form))
        return std::nullopt;
    const std::string_view digits = message.substr(form.size());
    if (digits.empty() || digits.size() > 12)
        return std::nullopt;
    long long seconds = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        seconds = seconds * 10 + (digit - '0');
    }
    return seconds;
}

/// The waits that TDLib reports with their seconds in the message: a flood wait in either of
/// TDLib's forms, and a slow mode's wait as Telegram names it.
constexpr std::pair<std::string_view, TelegramRejection> kWaits[] = {
    {"Too Many Requests: retry after ", TelegramRejection::FloodWait},
    {"FLOOD_WAIT_", TelegramRejection::FloodWait},
    {"SLOWMODE_WAIT_", TelegramRejection::SlowMode},
};

} // namespace

TdlibException tdlibExceptionFrom(JsonObjectView error)
{
    // In this order: of an error that lacks both, the missing code is what is reported.
    const std::int64_t code = error.requireInt("code");
    return tdlibExceptionFrom(code, error.requireString("message"));
}

TdlibException tdlibExceptionFrom(std::int64_t code, std::string message)
{
    if (code == 406)
        return TdlibException(code, std::move(message), TelegramRejection::NotToBeShown);
    for (const auto &[form, rejection] : kWaits)
        if (const auto seconds = secondsAfter(message, form))
            return TdlibException(code, std::move(message), rejection, *seconds);
    for (const auto &[name, rejection] : kNames)
        if (message == name)
            return TdlibException(code, std::move(message), rejection);
    for (const auto &[start, rejection] : kProxyMessageStarts)
        if (std::string_view(message).starts_with(start))
            return TdlibException(code, std::move(message), rejection);
    return TdlibException(code, std::move(message));
}

} // namespace corvelle
