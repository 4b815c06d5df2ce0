// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

namespace corvelle {

/// "corvelle.signin": the welcome and sign-in screens. What the user types is never logged: a line
/// names the form and the outcome, never the field.
/// Warnings and criticals show; debug and info lines only when turned on, e.g. with
/// QT_LOGGING_RULES="corvelle.signin.debug=true". No secret goes into any of them, at any level.
Q_DECLARE_LOGGING_CATEGORY(lcSignIn)

} // namespace corvelle
