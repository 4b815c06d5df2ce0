// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace corvelle {

/// Where signing in stands, as the program understands TDLib's authorization states. Everything
/// above the telegram layer's data side switches on this value, never on TDLib's names. A new
/// state to handle is a value here and a row in the table of data/tdlib_authorization_step.cpp.
enum class AuthorizationStep {
    /// The update does not concern authorization.
    NotAuthorization,
    /// An authorization update whose state is missing, not an object, or has no "@type" string.
    StateAbsent,
    /// A state the program does not handle (any that a later TDLib adds).
    Unknown,
    /// TDLib asks for its start-up parameters; the bridge answers it by itself.
    WaitTdlibParameters,
    WaitPhoneNumber,
    /// The account needs Telegram Premium to sign in here, bought in an official app's store.
    WaitPremiumPurchase,
    WaitEmailAddress,
    WaitEmailCode,
    WaitCode,
    /// Waits for the QR code of a link to be scanned on a phone that is signed in already.
    WaitOtherDeviceConfirmation,
    /// A new number: the user accepts the terms of service and gives a name.
    WaitRegistration,
    WaitPassword,
    /// Signed in.
    Ready,
    LoggingOut,
    Closing,
    /// The client is closed: TDLib's database is left whole and the client takes no requests.
    Closed,
    /// The program was built without the API credentials that TDLib's start-up parameters need.
    /// Not TDLib's own: the bridge publishes it in answer to WaitTdlibParameters.
    ApiCredentialsMissing,
    /// TDLib refused the start-up parameters, so this client cannot start; the details say why.
    /// Not TDLib's own: the bridge publishes it when "setTdlibParameters" is answered with an
    /// error while TDLib still waits for the parameters.
    StartRefused,
};

} // namespace corvelle
