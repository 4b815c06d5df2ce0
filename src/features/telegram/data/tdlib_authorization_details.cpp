// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_authorization.h"

#include "features/telegram/data/lenient_json.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace corvelle {

namespace {

/// TDLib's AuthenticationCodeType names. A name not listed here is Unknown.
constexpr std::pair<std::string_view, CodeDelivery> kDeliveries[] = {
    {"authenticationCodeTypeTelegramMessage", CodeDelivery::TelegramMessage},
    {"authenticationCodeTypeSms", CodeDelivery::Sms},
    {"authenticationCodeTypeSmsWord", CodeDelivery::SmsWord},
    {"authenticationCodeTypeSmsPhrase", CodeDelivery::SmsPhrase},
    {"authenticationCodeTypeCall", CodeDelivery::Call},
    {"authenticationCodeTypeFlashCall", CodeDelivery::FlashCall},
    {"authenticationCodeTypeMissedCall", CodeDelivery::MissedCall},
    {"authenticationCodeTypeFragment", CodeDelivery::Fragment},
    {"authenticationCodeTypeFirebaseAndroid", CodeDelivery::FirebaseAndroid},
    {"authenticationCodeTypeFirebaseIos", CodeDelivery::FirebaseIos},
};

CodeDelivery deliveryOf(const Json *type)
{
    const std::string name = stringAt(type, "@type");
    for (const auto &[tdlibName, delivery] : kDeliveries)
        if (name == tdlibName)
            return delivery;
    return CodeDelivery::Unknown;
}

std::string deliveryDetailOf(CodeDelivery delivery, const Json *type)
{
    switch (delivery) {
    case CodeDelivery::SmsWord:
        return stringAt(type, "first_letter");
    case CodeDelivery::SmsPhrase:
        return stringAt(type, "first_word");
    case CodeDelivery::FlashCall:
        return stringAt(type, "pattern");
    case CodeDelivery::MissedCall:
        return stringAt(type, "phone_number_prefix");
    case CodeDelivery::Fragment:
        return stringAt(type, "url");
    default:
        return {};
    }
}

LoginCodeInfo loginCodeInfoOf(const Json *codeInfo)
{
    LoginCodeInfo info;
    info.phoneNumber = stringAt(codeInfo, "phone_number");
    const Json *type = objectAt(codeInfo, "type");
    info.delivery = deliveryOf(type);
    info.deliveryDetail = deliveryDetailOf(info.delivery, type);
    info.length = intAt(type, "length");
    info.canResend = objectAt(codeInfo, "next_type") != nullptr;
    info.resendTimeoutSeconds = std::max(0, intAt(codeInfo, "timeout"));
    return info;
}

EmailAddressReset emailResetOf(const Json *resetState)
{
    const std::string name = stringAt(resetState, "@type");
    if (name == "emailAddressResetStateAvailable")
        return {EmailAddressReset::Kind::Available, std::max(0, intAt(resetState, "wait_period"))};
    if (name == "emailAddressResetStatePending")
        return {EmailAddressReset::Kind::Pending, std::max(0, intAt(resetState, "reset_in"))};
    return {};
}

} // namespace

AuthorizationDetails authorizationDetailsOf(const TelegramUpdate &update)
{
    AuthorizationDetails details;
    details.step = authorizationStepOf(update);
    const Json *state = update.raw().view().find("authorization_state");
    switch (details.step) {
    case AuthorizationStep::WaitCode:
        details.code = loginCodeInfoOf(objectAt(state, "code_info"));
        break;
    case AuthorizationStep::WaitPassword:
        details.password.hint = stringAt(state, "password_hint");
        details.password.hasRecoveryEmailAddress = boolAt(state, "has_recovery_email_address");
        details.password.recoveryEmailAddressPattern = stringAt(state, "recovery_email_address_pattern");
        break;
    case AuthorizationStep::WaitEmailCode:
        details.emailAddressPattern = stringAt(objectAt(state, "code_info"), "email_address_pattern");
        details.emailReset = emailResetOf(objectAt(state, "email_address_reset_state"));
        break;
    case AuthorizationStep::WaitOtherDeviceConfirmation:
        details.link = stringAt(state, "link");
        break;
    case AuthorizationStep::WaitRegistration:
        details.termsOfService = stringAt(objectAt(objectAt(state, "terms_of_service"), "text"), "text");
        break;
    default:
        break;
    }
    return details;
}

} // namespace corvelle
