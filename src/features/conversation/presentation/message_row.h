// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_types.h"

#include <QDateTime>
#include <QImage>
#include <QMetaType>
#include <Qt>
#include <QString>

namespace corvelle {

/// How far an outgoing message has got: the mark beside its time.
enum class DeliveryMark : std::uint8_t {
    /// Incoming messages carry none.
    None,
    /// A clock: TDLib has not yet sent it.
    Pending,
    /// One tick: sent, not yet read.
    Sent,
    /// Two ticks: the other side has read it.
    Read,
    /// An error mark: sending failed.
    Failed,
};

/// Everything one row of a conversation shows, made by the conversation's model from a message
/// and the session, so that the delegate that paints it reads no state of its own. A row is one
/// message, with the lines that stand above it (a new day, the first unread message).
struct MessageRow {
    /// Changes whenever anything the row shows changes, so that a layout kept for the row (its
    /// height at a width, say) knows when it is stale.
    std::uint32_t revision = 0;
    /// The message itself: its text and entities, its kind, whether it is outgoing.
    TelegramMessage message;
    /// Whether it is a service message: a centred line, `serviceText`, in place of a bubble.
    bool isService = false;
    QString serviceText;
    /// The sender's name above the text: set in groups for others' messages, empty otherwise.
    QString senderName;
    /// Who wrote it, as a screen reader names it: the sender's name (in one-to-one chats too,
    /// where none is shown), "You" for the user's own, or the chat's title for a sender the
    /// session does not know, outside groups.
    QString author;
    /// Whether the sender's avatar goes beside the bubble (groups, others' messages).
    bool showAvatar = false;
    /// Whether the message continues the group of the one above: the same sender, the same day,
    /// within a few minutes and no line between them. The group shows its sender's name once,
    /// on its first bubble, and its bubbles stand closer together.
    bool joinsAbove = false;
    /// Whether the message below continues this one's group: the avatar goes beside the group's
    /// last bubble only.
    bool joinsBelow = false;
    /// The sender's photo when it is downloaded; null until then (initials stand in).
    QImage avatar;
    /// The sender's initials, for when there is no photo.
    QString initials;
    /// "Forwarded from …" in full, or empty.
    QString forwardedFrom;
    /// A reply's quote: who wrote the replied message and one line of it; both empty when the
    /// message is not a reply.
    QString replySender;
    QString replyLine;
    /// What a non-text content shows in its box (the chat list's words for it: "Photo",
    /// "File: report.pdf"); empty for a text message. The caption is the message's text.
    QString contentBox;
    /// "14:02"; the delegate adds "edited" when the message was edited.
    QString timeText;
    DeliveryMark mark = DeliveryMark::None;
    /// For a message that failed to send: "Not sent: " and why, shown under its bubble; else empty.
    QString failureText;
    /// For a failed message that may be sent again only later: from when; else invalid.
    QDateTime retryAllowedAt;
    /// "Today", "Yesterday" or a date, when this message is the first of its day; else empty.
    QString dateLine;
    /// Whether "Unread messages" stands above it: the first unread message, when the
    /// conversation opened.
    bool unreadLineAbove = false;
};

/// The role under which a conversation's model gives each row: a `const MessageRow *`, valid until
/// the model next changes.
inline constexpr int kMessageRowRole = Qt::UserRole + 1;

} // namespace corvelle

Q_DECLARE_METATYPE(const corvelle::MessageRow *)
