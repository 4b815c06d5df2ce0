// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"
#include "features/telegram/domain/session_types.h"

namespace corvelle {

/// Reads a message's "sending_state" (messageSendingStatePending or messageSendingStateFailed):
/// for a failure, TDLib's error and what it names, whether and when the message may be sent
/// again, and what a resend would need. A message sent, or a state that is not an object, reads
/// as sent. Lenient: a member missing or of another type reads as empty, false or 0.
SendingState decodeSendingState(const Json *state);

/// Reads TDLib's "error" object into a failed state: its code and message, and what they name.
/// An error that is missing or lacks its parts leaves them 0 and empty, which reads as a failure
/// unexplained.
void readSendingError(const Json *error, SendingState &state);

} // namespace corvelle
