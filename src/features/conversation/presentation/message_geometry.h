// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/formatted_text.h"

#include <QRectF>
#include <QString>

#include <cstdint>

namespace corvelle {

/// Where the parts of a message's row lie, as the row is painted. A part that the row does not
/// show has an empty rect.
struct MessageGeometry {
    QRectF dateLine;   ///< the day's pill, centred
    QRectF unreadLine; ///< the "Unread messages" bar, across the row
    QRectF service;    ///< a service message's pill, centred
    QRectF bubble;
    QRectF avatar; ///< beside the bubble's bottom, at the left
    QRectF senderName;
    QRectF forwarded;
    QRectF reply;       ///< the quote block, its bar at the left
    QRectF media;       ///< a photo's or a video's stand-in
    QRectF contentBox;  ///< the box of another content kind
    QRectF text;        ///< the formatted text
    QRectF footer;      ///< the time, "edited" and the mark
    QRectF mark;        ///< the delivery mark, at the footer's right
    QRectF failure;     ///< why a failed message was not sent, under the bubble at its side
    QString footerText; ///< "14:02" or "edited 14:02"

    /// Moves every part that the row shows by `offset`.
    void translate(const QPointF &offset);
};

/// What lies under a point of a message's row.
struct MessageHit {
    enum class Kind : std::uint8_t { None, Link, Spoiler };
    Kind kind = Kind::None;
    /// The link, when kind is Link.
    TextLink link;
    /// The character under the point, in the text; -1 off the text.
    int position = -1;
};

} // namespace corvelle
