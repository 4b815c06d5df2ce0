// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/message_row.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace corvelle {

// How a sender looks in a conversation: the colour of their name, from the hue that their id
// picks for their avatar (features/avatars), and their avatar beside the bubble.

/// The colour of a sender's name: the hue of their avatar, so that a sender keeps their colour,
/// darkened where needed to a contrast of 4.5:1 on `bubble`.
QColor senderNameColor(qint64 senderId, const QColor &bubble);

/// The row's sender's photo in a circle filling `box`, or their initials on their hue.
void paintSenderAvatar(QPainter &painter, const QRectF &box, const MessageRow &row);

} // namespace corvelle
