// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_state.h"

#include <string>

namespace corvelle {

// A message in words, with the names that the session knows: what the chat list's previews and
// the desktop notifications both say.

/// "First Last", or the first name alone when there is no last name.
std::string fullNameOf(const TelegramUser &user);

/// Who sent the message, as a preview names them: "You" for the user's own; the user's first
/// name (`firstNameOnly`, when there is one) or full name, or the sending chat's title; empty
/// when the session does not know the sender.
std::string senderNameOf(const SessionState &state, const TelegramMessage &message, bool firstNameOnly);

/// The message's preview (messagePreview), with the sender and the users it names as the session
/// knows them.
std::string previewOf(const SessionState &state, const TelegramMessage &message);

/// Whether messages of the chat show who sent them: basic groups and supergroups, not channels.
bool showsSenders(ChatKind kind);

} // namespace corvelle
