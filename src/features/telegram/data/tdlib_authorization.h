// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/data/telegram_update.h"
#include "features/telegram/domain/authorization_details.h"
#include "features/telegram/domain/connection_state.h"

namespace corvelle {

// The reading of TDLib's authorization and connection updates into the program's values.

/// The step that `update` reports. "updateAuthorizationState" gives the step of its
/// "authorization_state" object's "@type"; the bridge's "x.apiCredentialsMissing" gives
/// ApiCredentialsMissing whatever else it holds; any other update gives NotAuthorization. Never
/// raises, whatever the update's form.
AuthorizationStep authorizationStepOf(const TelegramUpdate &update);

/// Whether `update` concerns authorization: TDLib's "updateAuthorizationState" or the bridge's
/// "x.apiCredentialsMissing".
bool isAuthorizationUpdate(const TelegramUpdate &update);

/// The update that says the program was built without API credentials.
TelegramUpdate apiCredentialsMissingUpdate();

/// The details of `update`; for an update that is not about authorization, only its step. Read
/// leniently: a member that is missing, null or of another type reads as empty (or false, or 0),
/// so a malformed state still shows its form. Never raises, whatever the update's form.
AuthorizationDetails authorizationDetailsOf(const TelegramUpdate &update);

/// Whether `update` is TDLib's "updateConnectionState".
bool isConnectionUpdate(const TelegramUpdate &update);

/// The state that a connection update reports: the "@type" of its "state" object. Unknown for any
/// other update or a state that cannot be read; never raises.
ConnectionState connectionStateOf(const TelegramUpdate &update);

} // namespace corvelle
