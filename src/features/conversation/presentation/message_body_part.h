// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/formatted_text.h"
#include "features/conversation/presentation/message_geometry.h"
#include "features/conversation/presentation/message_row.h"
#include "features/conversation/presentation/message_style.h"

#include <QList>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace corvelle {

/// A box that a message's body puts in its bubble, stacked under the one before it.
struct MessageBodyBox {
    /// Where the box goes in the row's geometry.
    QRectF MessageGeometry::*slot = nullptr;
    qreal width = 0;
    qreal height = 0;
    /// Whether the box takes the whole width of the bubble's content (text does) or its own.
    bool fillsWidth = false;
};

/// A message's body as its part laid it out.
struct MessageBodyLayout {
    /// Its boxes, top to bottom.
    QList<MessageBodyBox> boxes;
    /// The message's text (a caption, under media) with its entities applied.
    FormattedText formatted;
    /// The text laid out, its lines relative to the geometry's text rect; null without text.
    std::unique_ptr<QTextLayout> text;

    /// The box that goes in `slot`, or null.
    MessageBodyBox *box(QRectF MessageGeometry::*slot);
};

/// What painting a body needs besides the row and its layout.
struct MessageBodyPaint {
    /// Where the row's parts lie, in the painter's terms.
    const MessageGeometry &parts;
    BubbleColors colors;
    /// The selected stretch of the message's text; empty when none is selected.
    TextRange selection;
    bool spoilersRevealed = false;
};

/// Lays out, paints and hit-tests the body of a message: what stands in its bubble between the
/// quote of a replied message and the time. One implementation serves each content kind (text,
/// a photo's stand-in, a summary line, ...); MessageBodyPartRegistry picks it from the kind.
class MessageBodyPart {
public:
    virtual ~MessageBodyPart() = default;

    /// Lays the body of `row` out at most `maxWidth` wide, appending its boxes to `body`.
    virtual void layout(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body) const = 0;
    /// Once the bubble's content is known to be `width` wide (at most the width laid out at), a
    /// part whose boxes follow the bubble's width lays them out again. Most need not.
    virtual void fitToWidth(MessageBodyLayout &body, qreal width, qreal maxWidth) const;
    virtual void paint(QPainter &painter, const MessageRow &row, const MessageBodyLayout &body,
                       const MessageBodyPaint &context) const = 0;
    /// What lies under `point`, in the same terms as `parts`; nothing by default.
    virtual MessageHit hitTest(const MessageRow &row, const MessageBodyLayout &body, const MessageGeometry &parts,
                               const QPointF &point, bool spoilersRevealed) const;
};

} // namespace corvelle
