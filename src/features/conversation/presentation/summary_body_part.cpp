// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/summary_body_part.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace corvelle {

void SummaryBodyPart::layout(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body) const
{
    layoutSummary(row, maxWidth, body);
    TextBodyPart::layout(row, maxWidth, body);
}

void SummaryBodyPart::paint(QPainter &painter, const MessageRow &row, const MessageBodyLayout &body,
                            const MessageBodyPaint &context) const
{
    paintSummary(painter, row, context);
    TextBodyPart::paint(painter, row, body, context);
}

void SummaryBodyPart::layoutSummary(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body)
{
    if (row.contentBox.isEmpty())
        return;
    const MessageMetrics &f = messageMetrics();
    const qreal inner = std::max<qreal>(1, maxWidth - 2 * f.boxPadding);
    const QRectF bounds = QFontMetricsF(f.box).boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, row.contentBox);
    body.boxes.append({&MessageGeometry::contentBox,
                       std::min<qreal>(maxWidth, qCeil(bounds.width()) + 2 * f.boxPadding),
                       std::max<qreal>(f.boxLine, qCeil(bounds.height())) + 2 * f.boxPadding, false});
}

void SummaryBodyPart::paintSummary(QPainter &painter, const MessageRow &row, const MessageBodyPaint &context)
{
    const QRectF &box = context.parts.contentBox;
    if (box.isEmpty())
        return;
    const MessageMetrics &f = messageMetrics();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(context.colors.ink, kTintOpacity));
    painter.drawRoundedRect(box, kBoxRadius, kBoxRadius);
    painter.setPen(context.colors.ink);
    painter.setFont(f.box);
    painter.drawText(box.adjusted(f.boxPadding, f.boxPadding, -f.boxPadding, -f.boxPadding),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, row.contentBox);
}

} // namespace corvelle
