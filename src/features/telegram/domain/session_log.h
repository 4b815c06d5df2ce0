// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_state.h"

#include <QLoggingCategory>

namespace corvelle {

/// "corvelle.session": the session store and its fold; its debug lines follow the authorization
/// steps and the connection's state by name.
/// Warnings and criticals show; debug and info lines only when turned on, e.g. with
/// QT_LOGGING_RULES="corvelle.session.debug=true". No secret goes into any of them, at any level.
Q_DECLARE_LOGGING_CATEGORY(lcSession)

/// The step's name as the log writes it ("WaitPassword").
const char *authorizationStepName(AuthorizationStep step);
/// The state's name as the log writes it ("Ready").
const char *connectionStateName(ConnectionState state);

/// Says, as a debug line, the authorization step or the connection's state that `change` brought.
void logSessionChange(const SessionChange &change, const SessionState &state);

} // namespace corvelle
