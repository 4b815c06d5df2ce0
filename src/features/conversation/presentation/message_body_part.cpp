// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_body_part.h"

namespace corvelle {

MessageBodyBox *MessageBodyLayout::box(QRectF MessageGeometry::*slot)
{
    for (MessageBodyBox &each : boxes) {
        if (each.slot == slot)
            return &each;
    }
    return nullptr;
}

void MessageBodyPart::fitToWidth(MessageBodyLayout &, qreal, qreal) const {}

MessageHit MessageBodyPart::hitTest(const MessageRow &, const MessageBodyLayout &, const MessageGeometry &,
                                    const QPointF &, bool) const
{
    return {};
}

} // namespace corvelle
