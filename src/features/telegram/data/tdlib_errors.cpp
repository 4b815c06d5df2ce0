#include "features/telegram/data/tdlib_errors.h"

#include <QRegularExpression>
#include <QString>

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
    {"CHAT_WRITE_FORBIDDEN", TelegramRejection::WriteForbidden},
    {"Have no write access to the chat", TelegramRejection::WriteForbidden},
    {"USER_IS_BLOCKED", TelegramRejection::WriteForbidden},
    {"MESSAGE_TOO_LONG", TelegramRejection::MessageTooLong},
    {"Message is too long", TelegramRejection::MessageTooLong},
};

/// The seconds of a flood wait, in either of TDLib's forms, or nothing.
std::optional<long long> floodWaitSeconds(const std::string &message)
{
    static const QRegularExpression forms(
        QStringLiteral(R"(^(?:Too Many Requests: retry after (\d{1,12})|FLOOD_WAIT_(\d{1,12}))$)"));
    const QRegularExpressionMatch match = forms.match(QString::fromStdString(message));
    if (!match.hasMatch())
        return std::nullopt;
    const QString seconds = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    return seconds.toLongLong();
}

} // namespace

TdlibException tdlibExceptionFrom(std::int64_t code, std::string message)
{
    if (code == 406)
        return TdlibException(code, std::move(message), TelegramRejection::NotToBeShown);
    if (const auto seconds = floodWaitSeconds(message))
        return TdlibException(code, std::move(message), TelegramRejection::FloodWait, *seconds);
    for (const auto &[name, rejection] : kNames)
        if (message == name)
            return TdlibException(code, std::move(message), rejection);
    return TdlibException(code, std::move(message));
}

} // namespace corvelle
