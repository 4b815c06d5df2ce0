// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_authorization.h"

#include "features/telegram/data/lenient_json.h"

#include <string_view>
#include <utility>

namespace corvelle {

namespace {

constexpr std::string_view kAuthorizationUpdate = "updateAuthorizationState";
constexpr std::string_view kApiCredentialsMissing = "x.apiCredentialsMissing";

/// TDLib's names of the states the program handles. A state not listed here is Unknown.
constexpr std::pair<std::string_view, AuthorizationStep> kStates[] = {
    {"authorizationStateWaitTdlibParameters", AuthorizationStep::WaitTdlibParameters},
    {"authorizationStateWaitPhoneNumber", AuthorizationStep::WaitPhoneNumber},
    {"authorizationStateWaitPremiumPurchase", AuthorizationStep::WaitPremiumPurchase},
    {"authorizationStateWaitEmailAddress", AuthorizationStep::WaitEmailAddress},
    {"authorizationStateWaitEmailCode", AuthorizationStep::WaitEmailCode},
    {"authorizationStateWaitCode", AuthorizationStep::WaitCode},
    {"authorizationStateWaitOtherDeviceConfirmation", AuthorizationStep::WaitOtherDeviceConfirmation},
    {"authorizationStateWaitRegistration", AuthorizationStep::WaitRegistration},
    {"authorizationStateWaitPassword", AuthorizationStep::WaitPassword},
    {"authorizationStateReady", AuthorizationStep::Ready},
    {"authorizationStateLoggingOut", AuthorizationStep::LoggingOut},
    {"authorizationStateClosing", AuthorizationStep::Closing},
    {"authorizationStateClosed", AuthorizationStep::Closed},
};

} // namespace

AuthorizationStep authorizationStepOf(const TelegramUpdate &update)
{
    if (update.type() == kApiCredentialsMissing)
        return AuthorizationStep::ApiCredentialsMissing;
    if (update.type() != kAuthorizationUpdate)
        return AuthorizationStep::NotAuthorization;
    // Read leniently rather than with the raising reads: a malformed state is a state the screen
    // cannot act on, not an error.
    const std::string *name = stringMemberAt(objectAt(&update.raw().json(), "authorization_state"), "@type");
    if (!name)
        return AuthorizationStep::StateAbsent;
    for (const auto &[tdlibName, step] : kStates)
        if (*name == tdlibName)
            return step;
    return AuthorizationStep::Unknown;
}

bool isAuthorizationUpdate(const TelegramUpdate &update)
{
    return update.type() == kAuthorizationUpdate || update.type() == kApiCredentialsMissing;
}

TelegramUpdate apiCredentialsMissingUpdate()
{
    return TelegramUpdate(JsonObject(Json{{"@type", std::string(kApiCredentialsMissing)}}));
}

} // namespace corvelle
