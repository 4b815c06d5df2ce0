// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/message_body_part.h"

namespace corvelle {

/// The body of a text message: its text formatted by its entities (bold, links, code blocks,
/// quotations, spoilers), wrapped to the bubble and read in its own direction. A click on a link
/// or a hidden spoiler is the text's; other parts put their box above the same text as a caption.
class TextBodyPart : public MessageBodyPart {
public:
    void layout(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body) const override;
    /// Right-to-left lines, laid out at the widest the bubble may be, are laid out again at its
    /// width so that they end at its right edge.
    void fitToWidth(MessageBodyLayout &body, qreal width, qreal maxWidth) const override;
    void paint(QPainter &painter, const MessageRow &row, const MessageBodyLayout &body,
               const MessageBodyPaint &context) const override;
    /// A hidden spoiler takes the point before a link under it.
    MessageHit hitTest(const MessageRow &row, const MessageBodyLayout &body, const MessageGeometry &parts,
                       const QPointF &point, bool spoilersRevealed) const override;
};

} // namespace corvelle
