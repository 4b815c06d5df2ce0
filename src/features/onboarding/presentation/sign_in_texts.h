// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/text_field.h"
#include "core/ui/text_field_model.h"
#include "features/telegram/domain/authorization_details.h"

#include <QString>

#include <exception>
#include <optional>

namespace corvelle {

/// The line above the login code field that says where the code went, in plain English; empty
/// when TDLib did not say in a way the program knows.
QString codeDeliveryText(const LoginCodeInfo &info);

/// What the login code field takes: a word or a phrase sent by SMS is typed as text, every other
/// code is digits.
InputKind loginCodeInputKind(CodeDelivery delivery);

/// The label of the button that asks for the code another way: with the minutes and seconds
/// left ("Send the code another way in 1:05") while it must wait, without once it may be pressed.
QString resendCodeLabel(int secondsLeft);

/// A span of time in words, to the largest two units that matter ("6 days 23 hours",
/// "1 hour 5 minutes", "2 minutes"); under a minute reads "less than a minute".
QString durationText(int seconds);

/// The line on the email code form about resetting the email address; empty when it cannot be
/// reset.
QString emailResetText(const EmailAddressReset &reset);

/// The line under a sign-in form's field that says why TDLib rejected what was sent, in words a
/// person understands: TDLib's error messages that the sign-in requests document have wording of
/// their own, a flood wait says how long to wait, and any other error shows TDLib's own message.
/// Nothing for an error that TDLib says must not be shown (code 406) and for a request that was
/// never answered, since the authorization updates tell what became of it.
std::optional<QString> signInErrorText(const std::exception_ptr &error);

} // namespace corvelle
