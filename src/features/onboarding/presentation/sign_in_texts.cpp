// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/onboarding/presentation/sign_in_texts.h"

#include "core/error/errors.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <algorithm>
#include <utility>

namespace corvelle {

namespace {

/// What the form says for each rejection of the sign-in requests that has words of its own.
constexpr std::pair<TelegramRejection, const char *> kRejections[] = {
    {TelegramRejection::PhoneNumberInvalid,
     "That phone number is not valid. Include the country code, e.g. +44 20 7946 0000."},
    {TelegramRejection::PhoneNumberBanned, "This phone number is banned from Telegram."},
    {TelegramRejection::PhoneNumberFlood, "This number has asked for too many codes. Try again later."},
    {TelegramRejection::PhoneCodeEmpty, "Enter the code."},
    {TelegramRejection::PhoneCodeInvalid, "That code is not right. Check it and try again."},
    {TelegramRejection::PhoneCodeExpired, "That code has expired. Ask for a new one."},
    {TelegramRejection::SendCodeUnavailable, "The code cannot be sent another way."},
    {TelegramRejection::PasswordHashInvalid, "That password is not right."},
    {TelegramRejection::PhonePasswordFlood, "Too many attempts. Try again later."},
    {TelegramRejection::EmailInvalid, "That email address is not valid."},
    {TelegramRejection::EmailNotAllowed, "That email address cannot be used to sign in. Try another one."},
    {TelegramRejection::EmailCodeInvalid, "That code is not right. Check it and try again."},
    {TelegramRejection::EmailVerifyExpired, "That code has expired. Ask for a new one."},
    {TelegramRejection::CodeInvalid, "That code is not right. Check it and try again."},
    {TelegramRejection::PasswordRecoveryExpired, "That recovery code has expired. Ask for a new one."},
    {TelegramRejection::FirstNameInvalid, "That first name is not valid. Use 1 to 64 characters."},
    {TelegramRejection::LastNameInvalid, "That last name is not valid. Use at most 64 characters."},
};

QString phone(const LoginCodeInfo &info)
{
    return info.phoneNumber.empty() ? QStringLiteral("your phone") : QString::fromStdString(info.phoneNumber);
}

} // namespace

QString codeDeliveryText(const LoginCodeInfo &info)
{
    const QString detail = QString::fromStdString(info.deliveryDetail);
    switch (info.delivery) {
    case CodeDelivery::TelegramMessage:
        return QStringLiteral("We sent the code to the Telegram app on your other device.");
    case CodeDelivery::Sms:
    case CodeDelivery::FirebaseAndroid:
    case CodeDelivery::FirebaseIos:
        return QStringLiteral("We sent the code by SMS to %1.").arg(phone(info));
    case CodeDelivery::SmsWord:
        return detail.isEmpty()
            ? QStringLiteral("We sent a word by SMS to %1. Enter it here.").arg(phone(info))
            : QStringLiteral("We sent a word by SMS to %1. It begins with “%2”.").arg(phone(info), detail);
    case CodeDelivery::SmsPhrase:
        return detail.isEmpty()
            ? QStringLiteral("We sent a phrase by SMS to %1. Enter it here.").arg(phone(info))
            : QStringLiteral("We sent a phrase by SMS to %1. It begins with “%2”.").arg(phone(info), detail);
    case CodeDelivery::Call:
        return QStringLiteral("We are calling %1 to tell you the code.").arg(phone(info));
    case CodeDelivery::FlashCall:
        return QStringLiteral("We are calling %1. The number that calls is the code.").arg(phone(info));
    case CodeDelivery::MissedCall: {
        QString text = QStringLiteral("We are calling %1").arg(phone(info));
        if (!detail.isEmpty())
            text += QStringLiteral(" from a number that begins with %1").arg(detail);
        text += info.length > 0 ? QStringLiteral(". Enter the last %1 digits of that number.").arg(info.length)
                                : QStringLiteral(". Enter the last digits of that number.");
        return text;
    }
    case CodeDelivery::Fragment:
        return detail.isEmpty() ? QStringLiteral("We sent the code to Fragment.")
                                : QStringLiteral("We sent the code to Fragment: open %1 to see it.").arg(detail);
    case CodeDelivery::Unknown:
        break;
    }
    return QString();
}

InputKind loginCodeInputKind(CodeDelivery delivery)
{
    switch (delivery) {
    case CodeDelivery::SmsWord:
    case CodeDelivery::SmsPhrase:
        return InputKind::PlainText;
    default:
        return InputKind::Number;
    }
}

QString resendCodeLabel(int secondsLeft)
{
    if (secondsLeft <= 0)
        return QStringLiteral("Send the code another way");
    return QStringLiteral("Send the code another way in %1:%2")
        .arg(secondsLeft / 60)
        .arg(secondsLeft % 60, 2, 10, QLatin1Char('0'));
}

QString durationText(int seconds)
{
    const auto count = [](int n, const char *unit) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? QString() : QStringLiteral("s"));
    };
    const auto pair = [&](int major, const char *majorUnit, int minor, const char *minorUnit) {
        return minor == 0 ? count(major, majorUnit)
                          : count(major, majorUnit) + QLatin1Char(' ') + count(minor, minorUnit);
    };
    if (seconds >= 86400)
        return pair(seconds / 86400, "day", seconds % 86400 / 3600, "hour");
    if (seconds >= 3600)
        return pair(seconds / 3600, "hour", seconds % 3600 / 60, "minute");
    if (seconds >= 60)
        return count(seconds / 60, "minute");
    return QStringLiteral("less than a minute");
}

QString emailResetText(const EmailAddressReset &reset)
{
    switch (reset.kind) {
    case EmailAddressReset::Kind::Available:
        return reset.seconds > 0
            ? QStringLiteral(
                  "No access to this email? Reset the address: it takes %1, and the code then goes to your phone.")
                  .arg(durationText(reset.seconds))
            : QStringLiteral("No access to this email? Reset the address, and the code goes to your phone.");
    case EmailAddressReset::Kind::Pending:
        return QStringLiteral("The email address will be reset in %1; the code then goes to your phone.")
            .arg(durationText(reset.seconds));
    case EmailAddressReset::Kind::Unavailable:
        break;
    }
    return QString();
}

std::optional<QString> signInErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TdlibException &e) {
        if (e.rejection() == TelegramRejection::NotToBeShown)
            return std::nullopt;
        if (e.rejection() == TelegramRejection::FloodWait) {
            const long long minutes = std::max<long long>(1, (e.retryAfterSeconds() + 59) / 60);
            return minutes == 1 ? QStringLiteral("Too many attempts. Try again in 1 minute.")
                                : QStringLiteral("Too many attempts. Try again in %1 minutes.").arg(minutes);
        }
        for (const auto &[rejection, text] : kRejections)
            if (e.rejection() == rejection)
                return QString::fromUtf8(text);
        return QString::fromStdString(e.message());
    } catch (const TimeoutException &) {
        return std::nullopt;
    } catch (...) {
        return QString::fromStdString(errorText(std::current_exception()));
    }
}

} // namespace corvelle
