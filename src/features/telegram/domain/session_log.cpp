// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/domain/session_log.h"

namespace corvelle {

Q_LOGGING_CATEGORY(lcSession, "corvelle.session", QtWarningMsg)

const char *authorizationStepName(AuthorizationStep step)
{
    switch (step) {
    case AuthorizationStep::NotAuthorization:
        return "NotAuthorization";
    case AuthorizationStep::StateAbsent:
        return "StateAbsent";
    case AuthorizationStep::Unknown:
        return "Unknown";
    case AuthorizationStep::WaitTdlibParameters:
        return "WaitTdlibParameters";
    case AuthorizationStep::WaitPhoneNumber:
        return "WaitPhoneNumber";
    case AuthorizationStep::WaitPremiumPurchase:
        return "WaitPremiumPurchase";
    case AuthorizationStep::WaitEmailAddress:
        return "WaitEmailAddress";
    case AuthorizationStep::WaitEmailCode:
        return "WaitEmailCode";
    case AuthorizationStep::WaitCode:
        return "WaitCode";
    case AuthorizationStep::WaitOtherDeviceConfirmation:
        return "WaitOtherDeviceConfirmation";
    case AuthorizationStep::WaitRegistration:
        return "WaitRegistration";
    case AuthorizationStep::WaitPassword:
        return "WaitPassword";
    case AuthorizationStep::Ready:
        return "Ready";
    case AuthorizationStep::LoggingOut:
        return "LoggingOut";
    case AuthorizationStep::Closing:
        return "Closing";
    case AuthorizationStep::Closed:
        return "Closed";
    case AuthorizationStep::ApiCredentialsMissing:
        return "ApiCredentialsMissing";
    case AuthorizationStep::StartRefused:
        return "StartRefused";
    }
    return "?";
}

const char *connectionStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Unknown:
        return "Unknown";
    case ConnectionState::WaitingForNetwork:
        return "WaitingForNetwork";
    case ConnectionState::ConnectingToProxy:
        return "ConnectingToProxy";
    case ConnectionState::Connecting:
        return "Connecting";
    case ConnectionState::Updating:
        return "Updating";
    case ConnectionState::Ready:
        return "Ready";
    }
    return "?";
}

void logSessionChange(const SessionChange &change, const SessionState &state)
{
    if (std::holds_alternative<session_change::Authorization>(change))
        qCDebug(lcSession, "Authorization step: %s", authorizationStepName(state.authorization.step));
    else if (std::holds_alternative<session_change::Connection>(change))
        qCDebug(lcSession, "Connection: %s", connectionStateName(state.connection));
}

} // namespace corvelle
