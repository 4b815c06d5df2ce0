// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/message_row.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace corvelle {

// How a sender looks in a conversation: the colour that their id picks, for their name and their
// initials, and their avatar beside the bubble.

/// The colour of a sender's name: a hue that the sender's id picks from a fixed set, so that a
/// sender keeps their colour, darkened where needed to a contrast of 4.5:1 on `bubble`.
QColor senderNameColor(qint64 senderId, const QColor &bubble);

/// The colours of a sender's initials: a fill that the id picks (the hue of the name), and white
/// letters on it.
struct InitialsColors {
    QColor fill;
    QColor ink;
};
InitialsColors senderInitialsColors(qint64 senderId);

/// The row's sender's photo in a circle filling `box`, or their initials on their colour.
void paintSenderAvatar(QPainter &painter, const QRectF &box, const MessageRow &row);

} // namespace corvelle
