// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_state.h"

#include <string>

namespace corvelle {

/// The window's title for the session: the program's name, followed by how many chats of the
/// main list are unread and not muted while there are any ("Corvelle (3)"). Only the name while
/// the user is not signed in.
std::string windowTitleFor(const SessionState &state);

} // namespace corvelle
