// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/authorization_step.h"

#include <string>

namespace corvelle {

/// How TDLib sent a login code: the "@type" of an AuthenticationCodeType, one value each.
enum class CodeDelivery {
    Unknown,         ///< missing, unreadable, or a type that a later TDLib adds
    TelegramMessage, ///< to the Telegram app on another of the user's devices
    Sms,
    SmsWord,         ///< a word by SMS
    SmsPhrase,       ///< a phrase of several words by SMS
    Call,            ///< a call that reads the code out
    FlashCall,       ///< a call cut off at once: the calling number is the code
    MissedCall,      ///< a call cut off at once: the last digits of the calling number are the code
    Fragment,        ///< to fragment.com, for a number bought there
    FirebaseAndroid, ///< through Firebase, to the official Android app
    FirebaseIos,     ///< through Firebase, to the official iOS app
};

/// What the login code form tells the user, from the state's "code_info".
struct LoginCodeInfo {
    /// The number that the code went to.
    std::string phoneNumber;
    CodeDelivery delivery = CodeDelivery::Unknown;
    /// What the delivery names besides: the first letter of an SMS word, the first word of an
    /// SMS phrase, the pattern of a flash call's number, the prefix of a missed call's number, or
    /// the address to open for a Fragment code; empty for the others.
    std::string deliveryDetail;
    /// The digits of the code, or of a missed call's number after the prefix; 0 when not given.
    int length = 0;
    /// TDLib can send the code another way ("next_type" is present).
    bool canResend = false;
    /// Seconds, from the state's arrival, before the code may be sent another way; 0 when at once.
    int resendTimeoutSeconds = 0;

    friend bool operator==(const LoginCodeInfo &, const LoginCodeInfo &) = default;
};

/// Whether the email address that a sign-in code goes to can be reset, so that the code goes to
/// the phone instead: the state's "email_address_reset_state".
struct EmailAddressReset {
    enum class Kind {
        Unavailable, ///< null, missing, or a kind that a later TDLib adds
        Available,   ///< a reset may be asked for; it takes `seconds` ("wait_period")
        Pending,     ///< a reset was asked for; it happens in `seconds` ("reset_in")
    };
    Kind kind = Kind::Unavailable;
    int seconds = 0;

    friend bool operator==(const EmailAddressReset &, const EmailAddressReset &) = default;
};

/// What the password form tells the user, from the state's members.
struct PasswordInfo {
    std::string hint;
    bool hasRecoveryEmailAddress = false;
    /// Where the recovery code went; empty until one was asked for.
    std::string recoveryEmailAddressPattern;

    friend bool operator==(const PasswordInfo &, const PasswordInfo &) = default;
};

/// An authorization update as the sign-in screen shows it: its step and, for the steps that
/// carry them, the details of the state. Read leniently: a member that is missing, null or of
/// another type reads as empty (or false, or 0), so a malformed state still shows its form.
struct AuthorizationDetails {
    AuthorizationStep step = AuthorizationStep::NotAuthorization;
    /// WaitCode.
    LoginCodeInfo code;
    /// WaitPassword.
    PasswordInfo password;
    /// WaitEmailCode: the "email_address_pattern" of its "code_info".
    std::string emailAddressPattern;
    /// WaitEmailCode.
    EmailAddressReset emailReset;
    /// WaitOtherDeviceConfirmation: the link to show as a QR code.
    std::string link;
    /// WaitRegistration: the plain text of the terms of service.
    std::string termsOfService;
    /// StartRefused: TDLib's own message.
    std::string startFailure;

    friend bool operator==(const AuthorizationDetails &, const AuthorizationDetails &) = default;
};

} // namespace corvelle
