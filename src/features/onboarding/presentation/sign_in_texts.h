#pragma once

#include "features/telegram/domain/authorization_details.h"

#include <QString>

#include <exception>
#include <optional>

namespace corvelle {

/// The line above the login code field that says where the code went, in plain English; empty
/// when TDLib did not say in a way the program knows.
QString codeDeliveryText(const LoginCodeInfo &info);

/// The line under a sign-in form's field that says why TDLib rejected what was sent, in words a
/// person understands: TDLib's error messages that the sign-in requests document have wording of
/// their own, a flood wait says how long to wait, and any other error shows TDLib's own message.
/// Nothing for an error that TDLib says must not be shown (code 406) and for a request that was
/// never answered, since the authorization updates tell what became of it.
std::optional<QString> signInErrorText(const std::exception_ptr &error);

} // namespace corvelle
