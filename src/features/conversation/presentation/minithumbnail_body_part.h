// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/summary_body_part.h"

#include <QImage>

namespace corvelle {

/// The body of a photo or a video: its minithumbnail blurred into a stand-in at the medium's
/// aspect, with its size in a pill (and a play sign for a video), above the caption. A medium
/// whose size is unknown shows the summary box instead.
class MinithumbnailBodyPart : public SummaryBodyPart {
public:
    void layout(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body) const override;
    void paint(QPainter &painter, const MessageRow &row, const MessageBodyLayout &body,
               const MessageBodyPaint &context) const override;

    /// The row's minithumbnail, decoded, blurred and scaled to `size` device pixels; null when
    /// there is none or it does not decode. The last few are kept.
    static QImage standIn(const MessageRow &row, QSize size);
};

} // namespace corvelle
