// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/text_body_part.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvelle {

namespace {

/// Lays `layout`'s lines out `width` wide, each under the last at least a body line apart, the
/// lines of code blocks and quotations indented. Gives the widest line's natural width.
qreal layTextLines(QTextLayout &layout, const QList<TextBlock> &blocks, qreal width)
{
    const MessageMetrics &f = messageMetrics();
    qreal lineY = 0;
    qreal natural = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line that starts in a code block or a quotation is indented; a code block's by its
        // padding at both ends.
        qreal indent = 0;
        qreal trailing = 0;
        for (const TextBlock &block : blocks) {
            if (block.range.contains(line.textStart())) {
                indent = block.kind == TextBlock::Kind::Code ? f.codePadding : f.quoteIndent;
                trailing = block.kind == TextBlock::Kind::Code ? f.codePadding : 0;
            }
        }
        line.setLineWidth(std::max<qreal>(1, width - indent - trailing));
        const qreal step = std::max<qreal>(line.height(), f.textLine);
        line.setPosition(QPointF(indent, lineY + (step - line.height()) / 2));
        lineY += step;
        natural = std::max(natural, indent + line.naturalTextWidth() + trailing);
    }
    layout.endLayout();
    return natural;
}

/// The height of laid-out text: down to its last line's step.
qreal textHeight(const QTextLayout &layout)
{
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const qreal step = std::max<qreal>(last.height(), messageMetrics().textLine);
    return last.y() - (step - last.height()) / 2 + step;
}

/// The rects that a stretch of text covers, one for each line it touches, in the layout's terms.
QList<QRectF> rangeRects(const QTextLayout &layout, const TextRange &range)
{
    QList<QRectF> rects;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int start = std::max(range.start, line.textStart());
        const int end = std::min(range.end(), line.textStart() + line.textLength());
        if (start >= end)
            continue;
        const qreal x1 = line.cursorToX(start);
        const qreal x2 = line.cursorToX(end);
        rects.append(QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height()));
    }
    return rects;
}

/// The lines that a block's text covers: from the top of its first to the bottom of its last.
QRectF blockBand(const QTextLayout &layout, const TextRange &range)
{
    QRectF band;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (line.textStart() >= range.end() || line.textStart() + line.textLength() <= range.start)
            continue;
        const QRectF rect(0, line.y(), 1, line.height());
        band = band.isNull() ? rect : band.united(rect);
    }
    return band;
}

/// The grounds of code blocks and the bars of quotations, under the text.
void paintBlocks(QPainter &painter, const MessageBodyLayout &body, const MessageBodyPaint &context)
{
    const MessageMetrics &f = messageMetrics();
    const QRectF &area = context.parts.text;
    for (const TextBlock &block : body.formatted.blocks) {
        const QRectF band = blockBand(*body.text, block.range).translated(area.topLeft());
        if (band.isNull())
            continue;
        if (block.kind == TextBlock::Kind::Code) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(context.colors.ink, kTintOpacity));
            painter.drawRoundedRect(QRectF(area.left(), band.top(), area.width(), band.height()), kBoxRadius / 2,
                                    kBoxRadius / 2);
        } else {
            painter.fillRect(QRectF(area.left(), band.top(), f.quoteBar, band.height()), context.colors.accent);
        }
    }
}

} // namespace

void TextBodyPart::layout(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body) const
{
    const QString text = QString::fromStdString(row.message.content.text);
    if (text.isEmpty())
        return;
    const MessageMetrics &f = messageMetrics();
    const BubbleColors colors = bubbleColors(row.message.isOutgoing);
    body.formatted =
        formatText(text, row.message.content.entities,
                   TextStyle{colors.accent, withAlpha(colors.ink, kTintOpacity), qreal(f.text.pixelSize())});
    auto textLayout = std::make_unique<QTextLayout>(body.formatted.text, f.text);
    textLayout->setFormats(body.formatted.formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The text's own direction, from its first strong letter: Hebrew or Arabic reads from the
    // right, and its lines stand at the bubble's right.
    // QTextLayout takes alignment literally, not as the leading side.
    const bool rightToLeft = body.formatted.text.isRightToLeft();
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    textLayout->setTextOption(option);
    textLayout->setCacheEnabled(true);
    const qreal natural = layTextLines(*textLayout, body.formatted.blocks, maxWidth);
    // Code blocks fill the bubble's width whatever their text's.
    const QList<TextBlock> &blocks = body.formatted.blocks;
    const bool hasCode =
        std::any_of(blocks.cbegin(), blocks.cend(), [](const TextBlock &b) { return b.kind == TextBlock::Kind::Code; });
    const qreal textWidth = hasCode ? maxWidth : std::min<qreal>(maxWidth, qCeil(natural));
    body.boxes.append({&MessageGeometry::text, textWidth, textHeight(*textLayout), true});
    body.text = std::move(textLayout);
}

void TextBodyPart::fitToWidth(MessageBodyLayout &body, qreal width, qreal maxWidth) const
{
    // The lines' breaks stay the same, as each fitted.
    if (!body.text || body.text->textOption().textDirection() != Qt::RightToLeft || width >= maxWidth)
        return;
    layTextLines(*body.text, body.formatted.blocks, width);
    if (MessageBodyBox *box = body.box(&MessageGeometry::text))
        box->height = textHeight(*body.text);
}

void TextBodyPart::paint(QPainter &painter, const MessageRow &, const MessageBodyLayout &body,
                         const MessageBodyPaint &context) const
{
    if (!body.text)
        return;
    const ColorScheme &scheme = ColorScheme::appScheme();
    const QPointF origin = context.parts.text.topLeft();
    paintBlocks(painter, body, context);
    painter.setPen(context.colors.ink);
    QList<QTextLayout::FormatRange> selections;
    if (context.selection.length > 0) {
        QTextCharFormat selected;
        selected.setBackground(toQColor(scheme.primary));
        selected.setForeground(toQColor(scheme.onPrimary));
        selections.append({context.selection.start, context.selection.length, selected});
    }
    body.text->draw(&painter, origin, selections);
    if (context.spoilersRevealed)
        return;
    // Hidden text under an opaque block of the text's colour softened into the bubble's.
    const QColor veil = blend(context.colors.fill, context.colors.ink, 0.45);
    for (const TextRange &spoiler : body.formatted.spoilers) {
        for (const QRectF &rect : rangeRects(*body.text, spoiler)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(veil);
            painter.drawRoundedRect(rect.translated(origin).adjusted(-1, 1, 1, -1), 3, 3);
        }
    }
}

MessageHit TextBodyPart::hitTest(const MessageRow &, const MessageBodyLayout &body, const MessageGeometry &parts,
                                 const QPointF &point, bool spoilersRevealed) const
{
    MessageHit hit;
    if (!body.text || !parts.text.contains(point))
        return hit;
    const QPointF local = point - parts.text.topLeft();
    for (int i = 0; i < body.text->lineCount(); ++i) {
        const QTextLine line = body.text->lineAt(i);
        const QRectF lineRect = line.rect();
        if (local.y() < lineRect.top() || local.y() >= lineRect.bottom())
            continue;
        if (local.x() < line.x() || local.x() > line.x() + line.naturalTextWidth())
            return hit;
        hit.position = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        break;
    }
    if (hit.position < 0)
        return hit;
    if (!spoilersRevealed && body.formatted.spoilerAt(hit.position) >= 0) {
        hit.kind = MessageHit::Kind::Spoiler;
        return hit;
    }
    if (const TextLink *link = body.formatted.linkAt(hit.position)) {
        hit.kind = MessageHit::Kind::Link;
        hit.link = *link;
    }
    return hit;
}

} // namespace corvelle
