// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/message_layout.h"

class QPainter;

namespace corvelle {

/// What painting a row needs besides the row and its layout: the view's state of it.
struct MessageRowState {
    bool focused = false;
    /// The selected stretch of the message's text; empty when none is selected.
    TextRange selection;
    bool spoilersRevealed = false;
    /// The message the conversation opened at, marked for a moment so that the eye finds it.
    bool highlighted = false;
};

/// Paints a message's row as `layout` places its parts, in `rowRect`: the lines above it, the
/// bubble with the avatar beside it, the name, the forward line and the quote, the body (by the
/// part that laid it out), and the time with the delivery mark; or a service message's line.
void paintMessageRow(QPainter &painter, const QRect &rowRect, const MessageRow &row, const MessageRowLayout &layout,
                     const MessageRowState &state);

} // namespace corvelle
