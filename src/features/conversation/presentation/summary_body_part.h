// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/text_body_part.h"

namespace corvelle {

/// The body of a message whose content the conversation does not show itself yet (a file, a
/// voice note, a poll, a location, ...): a tinted box with the chat list's words for it ("File:
/// report.pdf"), the row's contentBox, above the caption. Kinds that no other part takes get it.
class SummaryBodyPart : public TextBodyPart {
public:
    void layout(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body) const override;
    void paint(QPainter &painter, const MessageRow &row, const MessageBodyLayout &body,
               const MessageBodyPaint &context) const override;

protected:
    /// The summary's box alone, when the row has a summary.
    static void layoutSummary(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body);
    static void paintSummary(QPainter &painter, const MessageRow &row, const MessageBodyPaint &context);
};

} // namespace corvelle
