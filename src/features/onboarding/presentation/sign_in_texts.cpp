#include "features/onboarding/presentation/sign_in_texts.h"

#include "core/error/errors.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <QRegularExpression>

#include <string_view>
#include <utility>

namespace corvelle {

namespace {

/// TDLib's messages for the sign-in requests (Telegram's error names, which TDLib passes on), and
/// what the form says for each.
constexpr std::pair<std::string_view, const char *> kRejections[] = {
    {"PHONE_NUMBER_INVALID", "That phone number is not valid. Include the country code, e.g. +44 20 7946 0000."},
    {"PHONE_NUMBER_BANNED", "This phone number is banned from Telegram."},
    {"PHONE_NUMBER_FLOOD", "This number has asked for too many codes. Try again later."},
    {"PHONE_CODE_EMPTY", "Enter the code."},
    {"PHONE_CODE_INVALID", "That code is not right. Check it and try again."},
    {"PHONE_CODE_EXPIRED", "That code has expired. Ask for a new one."},
    {"SEND_CODE_UNAVAILABLE", "The code cannot be sent another way."},
    {"PASSWORD_HASH_INVALID", "That password is not right."},
    {"PHONE_PASSWORD_FLOOD", "Too many attempts. Try again later."},
    {"EMAIL_INVALID", "That email address is not valid."},
    {"EMAIL_NOT_ALLOWED", "That email address cannot be used to sign in. Try another one."},
    {"EMAIL_CODE_INVALID", "That code is not right. Check it and try again."},
    {"EMAIL_VERIFY_EXPIRED", "That code has expired. Ask for a new one."},
    {"CODE_INVALID", "That code is not right. Check it and try again."},
    {"PASSWORD_RECOVERY_EXPIRED", "That recovery code has expired. Ask for a new one."},
    {"FIRSTNAME_INVALID", "That first name is not valid. Use 1 to 64 characters."},
    {"LASTNAME_INVALID", "That last name is not valid. Use at most 64 characters."},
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
        return detail.isEmpty() ? QStringLiteral("We sent a word by SMS to %1. Enter it here.").arg(phone(info))
                                : QStringLiteral("We sent a word by SMS to %1. It begins with “%2”.").arg(phone(info), detail);
    case CodeDelivery::SmsPhrase:
        return detail.isEmpty() ? QStringLiteral("We sent a phrase by SMS to %1. Enter it here.").arg(phone(info))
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

std::optional<QString> signInErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TdlibException &e) {
        if (e.code() == 406)
            return std::nullopt;
        if (const auto seconds = floodWaitSeconds(e.message())) {
            const long long minutes = std::max(1LL, (*seconds + 59) / 60);
            return minutes == 1 ? QStringLiteral("Too many attempts. Try again in 1 minute.")
                                : QStringLiteral("Too many attempts. Try again in %1 minutes.").arg(minutes);
        }
        for (const auto &[name, text] : kRejections)
            if (e.message() == name)
                return QString::fromUtf8(text);
        return QString::fromStdString(e.message());
    } catch (const TimeoutException &) {
        return std::nullopt;
    } catch (...) {
        return QString::fromStdString(errorText(std::current_exception()));
    }
}

} // namespace corvelle
