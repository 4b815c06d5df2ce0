// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_layout.h"

#include "core/ui/delivery_ticks.h"
#include "core/ui/theme.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace corvelle {

namespace {

// Bubbles take at most 80 % of the row beside the avatar.
constexpr qreal kBubbleShare = 0.8;
// The delivery marks that are not ticks: a clock and the failed sign.
constexpr qreal kClockSize = 11;
constexpr qreal kFailedSize = 13;
// Rows whose layout is kept: a few screens of messages.
constexpr int kKeptLayouts = 96;

QSizeF markSize(DeliveryMark mark)
{
    const qreal scale = textScale();
    switch (mark) {
    case DeliveryMark::Pending:
        return QSizeF(kClockSize, kClockSize) * scale;
    case DeliveryMark::Sent:
        return QSizeF(kTickWidth, kTickHeight) * scale;
    case DeliveryMark::Read:
        return QSizeF(kDoubleTickWidth, kTickHeight) * scale;
    case DeliveryMark::Failed:
        return QSizeF(kFailedSize, kFailedSize) * scale;
    case DeliveryMark::None:
        break;
    }
    return {};
}

QString footerTextOf(const MessageRow &row)
{
    if (row.message.editDate == 0)
        return row.timeText;
    const QString edited = QCoreApplication::translate("MessageDelegate", "edited");
    return row.timeText.isEmpty() ? edited : edited + QLatin1Char(' ') + row.timeText;
}

/// The space above and below a message's bubble: less inside a group than at its ends.
int gapAbove(const MessageRow &row)
{
    const MessageMetrics &f = messageMetrics();
    return row.joinsAbove ? f.groupGap : f.rowGap;
}

int gapBelow(const MessageRow &row)
{
    const MessageMetrics &f = messageMetrics();
    return row.joinsBelow ? f.groupGap : f.rowGap;
}

/// The day's pill and the unread bar, when the row has them; gives where the message starts.
qreal layOutLinesAbove(const MessageRow &row, int width, MessageGeometry &parts)
{
    const MessageMetrics &f = messageMetrics();
    qreal y = 0;
    if (!row.dateLine.isEmpty()) {
        const qreal textWidth = qCeil(QFontMetricsF(f.line).horizontalAdvance(row.dateLine));
        const qreal pillWidth = std::min<qreal>(width, textWidth + 2 * f.pillPaddingH);
        const qreal pillHeight = f.lineLine + 2 * f.pillPaddingV;
        parts.dateLine = QRectF((width - pillWidth) / 2, y + f.lineMargin, pillWidth, pillHeight);
        y = parts.dateLine.bottom() + f.lineMargin;
    }
    if (row.unreadLineAbove) {
        parts.unreadLine = QRectF(0, y + f.lineMargin, width, f.lineLine + 2 * f.pillPaddingV);
        y = parts.unreadLine.bottom() + f.lineMargin;
    }
    return y;
}

void layOutService(const MessageRow &row, int width, qreal y, MessageRowLayout &layout)
{
    const MessageMetrics &f = messageMetrics();
    const qreal maxText = std::max<qreal>(1, width * kServiceShare - 2 * f.pillPaddingH);
    const QRectF bounds = QFontMetricsF(f.line).boundingRect(QRectF(0, 0, maxText, 1e6),
                                                             Qt::TextWordWrap | Qt::AlignHCenter, row.serviceText);
    const qreal pillWidth = std::min<qreal>(width, qCeil(bounds.width()) + 2 * f.pillPaddingH);
    const qreal pillHeight = std::max<qreal>(f.lineLine, qCeil(bounds.height())) + 2 * f.pillPaddingV;
    layout.parts.service = QRectF((width - pillWidth) / 2, y + f.rowGap + f.lineMargin, pillWidth, pillHeight);
    layout.height = qCeil(layout.parts.service.bottom() + f.lineMargin + f.rowGap);
}

/// The lines above the body: the sender's name, "Forwarded from …" and the quote.
void stackHeader(const MessageRow &row, qreal maxContent, MessageRowLayout &layout, QList<MessageBodyBox> &stack)
{
    const MessageMetrics &f = messageMetrics();
    // A line of its own, cut short with "…" where it does not fit.
    auto stackLine = [&](const QString &text, const QFont &font, int height, QRectF MessageGeometry::*slot,
                         QString &shown) {
        if (text.isEmpty())
            return;
        const QFontMetricsF metrics(font);
        shown = metrics.elidedText(text.simplified(), Qt::ElideRight, maxContent);
        stack.append({slot, std::min<qreal>(maxContent, qCeil(metrics.horizontalAdvance(shown))), qreal(height)});
    };
    // A group names its sender once, above its first message.
    stackLine(row.joinsAbove ? QString() : row.senderName, f.name, f.nameLine, &MessageGeometry::senderName,
              layout.shownName);
    stackLine(row.forwardedFrom, f.small, f.smallLine, &MessageGeometry::forwarded, layout.shownForward);
    if (!row.replySender.isEmpty() || !row.replyLine.isEmpty()) {
        const qreal inner = std::max<qreal>(1, maxContent - f.replyBar - 2 * f.replyPaddingH);
        const QFontMetricsF senderMetrics(f.name);
        const QFontMetricsF lineMetrics(f.replyLine);
        layout.shownReplySender = senderMetrics.elidedText(row.replySender.simplified(), Qt::ElideRight, inner);
        layout.shownReplyLine = lineMetrics.elidedText(row.replyLine.simplified(), Qt::ElideRight, inner);
        const qreal textWidth = std::max(senderMetrics.horizontalAdvance(layout.shownReplySender),
                                         lineMetrics.horizontalAdvance(layout.shownReplyLine));
        stack.append({&MessageGeometry::reply,
                      std::min<qreal>(maxContent, qCeil(textWidth) + f.replyBar + 2 * f.replyPaddingH),
                      qreal(f.nameLine + f.replyLineHeight + 2 * f.replyPaddingV)});
    }
}

/// The time line under the body: "edited", the time and the mark, whose size it gives.
QSizeF stackFooter(const MessageRow &row, qreal maxContent, MessageGeometry &parts, QList<MessageBodyBox> &stack)
{
    const MessageMetrics &f = messageMetrics();
    parts.footerText = footerTextOf(row);
    const QSizeF mark = row.message.isOutgoing ? markSize(row.mark) : QSizeF();
    const qreal timeWidth =
        parts.footerText.isEmpty() ? 0 : qCeil(QFontMetricsF(f.time).horizontalAdvance(parts.footerText));
    const qreal footerWidth = timeWidth + mark.width() + (timeWidth > 0 && mark.width() > 0 ? f.markGap : 0);
    if (footerWidth > 0)
        stack.append({&MessageGeometry::footer, std::min<qreal>(maxContent, footerWidth), qreal(f.timeLine)});
    return mark;
}

/// Puts the stacked parts one under another in a bubble at the row's side, `y` from the top.
void placeInBubble(const MessageRow &row, int width, qreal y, qreal contentWidth, const QList<MessageBodyBox> &stack,
                   MessageGeometry &parts)
{
    const MessageMetrics &f = messageMetrics();
    const int avatarSpace = row.showAvatar ? f.avatar + f.avatarGap : 0;
    const qreal bubbleWidth = std::max<qreal>(contentWidth + 2 * f.paddingH, 2 * kBubbleRadius);
    const qreal bubbleLeft = row.message.isOutgoing ? width - f.trailingInset - bubbleWidth : f.sideInset + avatarSpace;
    const qreal bubbleTop = y + gapAbove(row);
    qreal contentY = bubbleTop + f.paddingV;
    const qreal contentLeft = bubbleLeft + f.paddingH;
    for (int i = 0; i < stack.size(); ++i) {
        const MessageBodyBox &part = stack[i];
        if (i > 0)
            contentY += f.partGap;
        // The footer stands at the bubble's right; the text takes the content's width.
        const qreal left =
            part.slot == &MessageGeometry::footer ? contentLeft + contentWidth - part.width : contentLeft;
        parts.*part.slot = QRectF(left, contentY, part.fillsWidth ? contentWidth : part.width, part.height);
        contentY += part.height;
    }
    parts.bubble = QRectF(bubbleLeft, bubbleTop, bubbleWidth,
                          std::max<qreal>(contentY + f.paddingV - bubbleTop, 2 * kBubbleRadius));
    // One avatar for a group, beside its last message; the others keep its place.
    if (row.showAvatar && !row.joinsBelow)
        parts.avatar = QRectF(f.sideInset, parts.bubble.bottom() - f.avatar, f.avatar, f.avatar);
}

void layOutBubble(const MessageRow &row, int width, qreal y, const MessageBodyPart &bodyPart, MessageRowLayout &layout)
{
    const MessageMetrics &f = messageMetrics();
    MessageGeometry &parts = layout.parts;
    const int avatarSpace = row.showAvatar ? f.avatar + f.avatarGap : 0;
    const qreal available = std::max(1, width - f.sideInset - f.trailingInset - avatarSpace);
    const qreal maxBubble = std::min<qreal>(
        std::max<qreal>(qFloor(available * kBubbleShare), std::min<qreal>(available, 160)), f.maxBubble);
    const qreal maxContent = std::max<qreal>(1, maxBubble - 2 * f.paddingH);

    QList<MessageBodyBox> stack;
    stackHeader(row, maxContent, layout, stack);
    layout.bodyPart = &bodyPart;
    bodyPart.layout(row, maxContent, layout.body);
    const qsizetype bodyStart = stack.size();
    stack.append(layout.body.boxes);
    const QSizeF mark = stackFooter(row, maxContent, parts, stack);

    qreal contentWidth = 0;
    for (const MessageBodyBox &part : stack)
        contentWidth = std::max(contentWidth, part.width);
    // The body may lay its boxes out again at the bubble's width; their heights follow.
    bodyPart.fitToWidth(layout.body, contentWidth, maxContent);
    for (qsizetype i = 0; i < layout.body.boxes.size(); ++i)
        stack[bodyStart + i] = layout.body.boxes[i];

    placeInBubble(row, width, y, contentWidth, stack, parts);
    if (!parts.footer.isEmpty() && mark.width() > 0)
        parts.mark = QRectF(parts.footer.right() - mark.width(), parts.footer.center().y() - mark.height() / 2,
                            mark.width(), mark.height());
    if (!row.failureText.isEmpty()) {
        // Under the bubble, at its side, wrapped to the bubble's greatest width.
        const QRectF bounds =
            QFontMetricsF(f.small).boundingRect(QRectF(0, 0, maxBubble, 1e6), kFailureTextFlags, row.failureText);
        const qreal textWidth = std::min<qreal>(maxBubble, qCeil(bounds.width()));
        const qreal left = row.message.isOutgoing ? parts.bubble.right() - textWidth : parts.bubble.left();
        parts.failure = QRectF(left, parts.bubble.bottom() + f.partGap, textWidth,
                               std::max<qreal>(f.smallLine, qCeil(bounds.height())));
    }
    layout.height =
        qCeil(std::max({parts.bubble.bottom(), parts.avatar.bottom(), parts.failure.bottom()}) + gapBelow(row));
}

} // namespace

void MessageGeometry::translate(const QPointF &offset)
{
    for (QRectF *rect : {&dateLine, &unreadLine, &service, &bubble, &avatar, &senderName, &forwarded, &reply, &media,
                         &contentBox, &text, &footer, &mark, &failure}) {
        if (!rect->isNull())
            rect->translate(offset);
    }
}

MessageLayout::MessageLayout(const MessageBodyPartRegistry &parts)
    : _parts(parts)
    , _layouts(kKeptLayouts)
{
}

MessageLayout::~MessageLayout() = default;

int MessageLayout::keptLayouts() const
{
    return int(_layouts.size());
}

void MessageLayout::forget(MessageId messageId)
{
    _heights.remove(messageId);
    _layouts.remove(messageId);
}

void MessageLayout::_dropStaleCaches() const
{
    if (_scale == textScale())
        return;
    _scale = textScale();
    _heights.clear();
    _layouts.clear();
}

const MessageRowLayout &MessageLayout::layoutOf(const MessageRow &row, int width) const
{
    _dropStaleCaches();
    const MessageId id = row.message.id;
    if (MessageRowLayout *kept = _layouts.object(id); kept && kept->revision == row.revision && kept->width == width)
        return *kept;

    ++_layoutCount;
    auto layout = std::make_unique<MessageRowLayout>();
    layout->revision = row.revision;
    layout->width = width;
    const qreal y = layOutLinesAbove(row, width, layout->parts);
    if (row.isService)
        layOutService(row, width, y, *layout);
    else
        layOutBubble(row, width, y, _parts.partFor(row.message.content.kind), *layout);
    MessageRowLayout &result = *layout;
    _layouts.insert(id, layout.release());
    return result;
}

int MessageLayout::heightOf(const MessageRow &row, int width) const
{
    _dropStaleCaches();
    const auto kept = _heights.constFind(row.message.id);
    if (kept != _heights.cend() && kept->revision == row.revision && kept->width == width)
        return kept->height;
    const int height = layoutOf(row, width).height;
    _heights.insert(row.message.id, {row.revision, width, height});
    return height;
}

MessageGeometry MessageLayout::geometry(const MessageRow &row, const QRect &rowRect) const
{
    MessageGeometry parts = layoutOf(row, rowRect.width()).parts;
    parts.translate(rowRect.topLeft());
    return parts;
}

MessageHit MessageLayout::hitTest(const MessageRow &row, const QRect &rowRect, const QPointF &point,
                                  bool spoilersRevealed) const
{
    const MessageRowLayout &layout = layoutOf(row, rowRect.width());
    if (!layout.bodyPart)
        return {};
    return layout.bodyPart->hitTest(row, layout.body, layout.parts, point - QPointF(rowRect.topLeft()),
                                    spoilersRevealed);
}

std::optional<QPointF> MessageLayout::characterCenter(const MessageRow &row, const QRect &rowRect, int position) const
{
    const MessageRowLayout &layout = layoutOf(row, rowRect.width());
    const QTextLayout *text = layout.body.text.get();
    if (!text || position < 0 || position >= layout.body.formatted.text.size())
        return std::nullopt;
    const QTextLine line = text->lineForTextPosition(position);
    if (!line.isValid())
        return std::nullopt;
    const qreal x = (line.cursorToX(position) + line.cursorToX(position + 1)) / 2;
    return layout.parts.text.topLeft() + QPointF(rowRect.topLeft()) + QPointF(x, line.y() + line.height() / 2);
}

int MessageLayout::textPositionAt(const MessageRow &row, const QRect &rowRect, const QPointF &point) const
{
    const MessageRowLayout &layout = layoutOf(row, rowRect.width());
    const QTextLayout *text = layout.body.text.get();
    if (!text || text->lineCount() == 0)
        return -1;
    const QPointF local = point - QPointF(rowRect.topLeft()) - layout.parts.text.topLeft();
    if (local.y() < text->lineAt(0).y())
        return 0;
    for (int i = 0; i < text->lineCount(); ++i) {
        const QTextLine line = text->lineAt(i);
        if (local.y() < line.y() + line.height())
            return line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    }
    return int(layout.body.formatted.text.size());
}

} // namespace corvelle
