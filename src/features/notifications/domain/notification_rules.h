// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_state.h"

#include <cstdint>
#include <string>

namespace corvelle {

/// What surrounds a new message when it comes: the window, and where the session stands.
struct NotificationContext {
    /// Whether the program's window is the active one.
    bool windowActive = false;
    /// The chat whose conversation the window shows; 0 for none.
    ChatId chatOnShow = 0;
    /// When the program began to follow the session, in seconds since the epoch (a message's
    /// date is counted so).
    std::int64_t startedAt = 0;
    /// Whether TDLib's connection has been ready since then: until it is, TDLib is still
    /// catching up with what came while the program was not running.
    bool caughtUp = false;
};

/// What a new message asks of the desktop.
struct NotificationDecision {
    /// A notification of the message.
    bool notify = false;
    /// The window asks for the user's attention (its task bar entry flashes, say).
    bool alert = false;

    friend bool operator==(const NotificationDecision &, const NotificationDecision &) = default;
};

/// How far before the start a message's date may lie and the message still count as new: the
/// clocks of this computer and of Telegram's servers differ by a little.
constexpr std::int64_t kNotificationClockSlackSeconds = 60;

/// Whether and how the user hears of a message that TDLib reported new ("updateNewMessage").
/// Only someone else's message, in a chat that the session knows and that is not muted (by its
/// own settings, or by its kind's defaults where it follows them), that has not been read
/// elsewhere already (its id is past the chat's last read one), counts. History does not: a
/// message that comes while TDLib is still catching up after the start (before the connection
/// has first been ready), or whose date lies before the start (beyond the clocks' slack), was
/// sent while the program was not running, and the chat list shows it as unread. Of a message
/// that counts, a notification shows unless the user is looking at its chat (the window active,
/// with that chat on show); the window asks for attention whenever it is not active.
NotificationDecision decideNotification(const SessionState &state, const TelegramMessage &message,
                                        const NotificationContext &context);

/// The words of a notification.
struct NotificationText {
    /// The chat's title.
    std::string summary;
    /// The message's preview, after its sender's name in groups ("Ann: See you at seven").
    std::string body;

    friend bool operator==(const NotificationText &, const NotificationText &) = default;
};

NotificationText notificationTextOf(const SessionState &state, const TelegramMessage &message);

} // namespace corvelle
