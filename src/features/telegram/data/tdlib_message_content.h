// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"
#include "features/telegram/domain/message_content.h"

namespace corvelle {

/// Reads TDLib's MessageContent object (a message's "content") into the program's own value.
/// Lenient: a member that is missing or of another type reads as empty, a kind that the program
/// does not know reads as ContentKind::Unknown; never raises, whatever `content` holds.
MessageContent decodeMessageContent(const Json &content);

} // namespace corvelle
