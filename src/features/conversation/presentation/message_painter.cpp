// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_painter.h"

#include "core/ui/delivery_ticks.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/conversation/presentation/sender_look.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace corvelle {

namespace {

// The focused row, as in the chat list: onSurface at 8 % over the row.
constexpr float kFocusLayerOpacity = 0.08f;
// The message opened at: the primary colour at 16 % across the row.
constexpr float kHighlightOpacity = 0.16f;

void paintLinesAbove(QPainter &painter, const MessageRow &row, const MessageGeometry &parts)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    const MessageMetrics &f = messageMetrics();
    if (!parts.dateLine.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(scheme.surfaceContainer));
        painter.drawRoundedRect(parts.dateLine, parts.dateLine.height() / 2, parts.dateLine.height() / 2);
        painter.setPen(toQColor(scheme.onSurfaceVariant));
        painter.setFont(f.line);
        painter.drawText(parts.dateLine, Qt::AlignCenter | Qt::TextSingleLine, row.dateLine);
    }
    if (!parts.unreadLine.isEmpty()) {
        painter.fillRect(parts.unreadLine, toQColor(scheme.secondaryContainer));
        painter.setPen(toQColor(scheme.onSecondaryContainer));
        painter.setFont(f.line);
        painter.drawText(parts.unreadLine, Qt::AlignCenter | Qt::TextSingleLine,
                         QCoreApplication::translate("MessageDelegate", "Unread messages"));
    }
}

void paintService(QPainter &painter, const MessageRow &row, const MessageGeometry &parts)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    const MessageMetrics &f = messageMetrics();
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(scheme.surfaceContainer));
    const qreal radius = std::min<qreal>(parts.service.height() / 2, f.lineLine / 2.0 + f.pillPaddingV);
    painter.drawRoundedRect(parts.service, radius, radius);
    painter.setPen(toQColor(scheme.onSurfaceVariant));
    painter.setFont(f.line);
    painter.drawText(parts.service.adjusted(f.pillPaddingH, f.pillPaddingV, -f.pillPaddingH, -f.pillPaddingV),
                     Qt::AlignCenter | Qt::TextWordWrap, row.serviceText);
}

void paintReply(QPainter &painter, const MessageRowLayout &layout, const BubbleColors &colors)
{
    const MessageMetrics &f = messageMetrics();
    const QRectF &reply = layout.parts.reply;
    QPainterPath ground;
    ground.addRoundedRect(reply, kReplyRadius, kReplyRadius);
    painter.save();
    painter.setClipPath(ground, Qt::IntersectClip);
    painter.fillRect(reply, withAlpha(colors.accent, kTintOpacity));
    painter.fillRect(QRectF(reply.left(), reply.top(), f.replyBar, reply.height()), colors.accent);
    painter.restore();
    const qreal left = reply.left() + f.replyBar + f.replyPaddingH;
    const qreal textWidth = std::max<qreal>(1, reply.right() - f.replyPaddingH - left);
    painter.setPen(colors.accent);
    painter.setFont(f.name);
    painter.drawText(QRectF(left, reply.top() + f.replyPaddingV, textWidth, f.nameLine),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shownReplySender);
    painter.setPen(colors.ink);
    painter.setFont(f.replyLine);
    painter.drawText(QRectF(left, reply.top() + f.replyPaddingV + f.nameLine, textWidth, f.replyLineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shownReplyLine);
}

/// The bubble, the avatar beside it and the lines above the body: the name, the forward line
/// and the quote.
void paintBubbleHead(QPainter &painter, const MessageRow &row, const MessageRowLayout &layout,
                     const BubbleColors &colors)
{
    const MessageMetrics &f = messageMetrics();
    const MessageGeometry &parts = layout.parts;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(parts.bubble, kBubbleRadius, kBubbleRadius);
    if (!parts.avatar.isEmpty())
        paintSenderAvatar(painter, parts.avatar, row);
    if (!parts.senderName.isEmpty()) {
        painter.setPen(senderNameColor(row.message.sender.id, colors.fill));
        painter.setFont(f.name);
        painter.drawText(parts.senderName, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shownName);
    }
    if (!parts.forwarded.isEmpty()) {
        painter.setPen(colors.quiet);
        painter.setFont(f.small);
        painter.drawText(parts.forwarded, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.shownForward);
    }
    if (!parts.reply.isEmpty())
        paintReply(painter, layout, colors);
}

void paintMark(QPainter &painter, const QRectF &box, DeliveryMark mark, const BubbleColors &colors)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    switch (mark) {
    case DeliveryMark::Pending: {
        const qreal stroke = kTickStroke * textScale() * 0.8;
        painter.setPen(QPen(colors.quiet, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF face = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        painter.drawEllipse(face);
        const QPointF centre = face.center();
        painter.drawLine(centre, centre - QPointF(0, face.height() * 0.3));
        painter.drawLine(centre, centre + QPointF(face.width() * 0.25, 0));
        break;
    }
    case DeliveryMark::Sent:
    case DeliveryMark::Read:
        paintTicks(painter, box, mark == DeliveryMark::Read, colors.accent);
        break;
    case DeliveryMark::Failed: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(scheme.error));
        painter.drawEllipse(box);
        const qreal stroke = box.width() * 0.14;
        painter.setPen(QPen(toQColor(scheme.onError), stroke, Qt::SolidLine, Qt::RoundCap));
        const qreal x = box.center().x();
        painter.drawLine(QPointF(x, box.top() + box.height() * 0.25), QPointF(x, box.top() + box.height() * 0.55));
        painter.drawPoint(QPointF(x, box.top() + box.height() * 0.75));
        break;
    }
    case DeliveryMark::None:
        break;
    }
}

void paintFooter(QPainter &painter, const MessageRow &row, const MessageGeometry &parts, const BubbleColors &colors)
{
    if (parts.footer.isEmpty())
        return;
    const MessageMetrics &f = messageMetrics();
    painter.setPen(colors.quiet);
    painter.setFont(f.time);
    const qreal textRight = parts.mark.isEmpty() ? parts.footer.right() : parts.mark.left() - f.markGap;
    painter.drawText(QRectF(parts.footer.left(), parts.footer.top(),
                            std::max<qreal>(0, textRight - parts.footer.left()), parts.footer.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, parts.footerText);
    if (!parts.mark.isEmpty())
        paintMark(painter, parts.mark, row.mark, colors);
}

} // namespace

void paintMessageRow(QPainter &painter, const QRect &rowRect, const MessageRow &row, const MessageRowLayout &layout,
                     const MessageRowState &state)
{
    const MessageGeometry &parts = layout.parts;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state.highlighted)
        painter.fillRect(rowRect, withAlpha(toQColor(ColorScheme::appScheme().primary), kHighlightOpacity));
    if (state.focused)
        painter.fillRect(rowRect, withAlpha(toQColor(ColorScheme::appScheme().onSurface), kFocusLayerOpacity));
    painter.translate(rowRect.topLeft());
    paintLinesAbove(painter, row, parts);
    if (row.isService) {
        paintService(painter, row, parts);
    } else {
        const BubbleColors colors = bubbleColors(row.message.isOutgoing);
        paintBubbleHead(painter, row, layout, colors);
        if (layout.bodyPart)
            layout.bodyPart->paint(painter, row, layout.body,
                                   MessageBodyPaint{parts, colors, state.selection, state.spoilersRevealed});
        paintFooter(painter, row, parts, colors);
        if (!parts.failure.isEmpty()) {
            painter.setPen(toQColor(ColorScheme::appScheme().error));
            painter.setFont(messageMetrics().small);
            painter.drawText(parts.failure,
                             kFailureTextFlags | (row.message.isOutgoing ? Qt::AlignRight : Qt::AlignLeft),
                             row.failureText);
        }
    }
    painter.restore();
}

} // namespace corvelle
