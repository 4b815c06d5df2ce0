// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_style.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <algorithm>

namespace corvelle {

namespace {

// The row: bubbles 12 pixels from the row's left edge, 4 pixels above and below each group of
// messages so that groups stand 8 apart, and 1 pixel inside a group, so that its bubbles stand 2
// apart.
constexpr int kSideInset = 12;
constexpr int kRowGap = 4;
constexpr int kGroupGap = 1;
// The round "go to the newest" button: 40 pixels across, 8 from the view's right and bottom
// edges. The bubbles keep clear of the strip it stands in.
constexpr int kJumpButton = 40;
constexpr int kJumpMargin = 8;
// Bubbles are never wider than 520 pixels, so that lines stay short enough to read on a wide
// window.
constexpr int kMaxBubbleWidth = 520;
constexpr int kBubblePaddingH = 12;
constexpr int kBubblePaddingV = 8;
// Between the parts inside a bubble: the name, the forward line, the quote, the content, the text.
constexpr int kPartGap = 4;
// The sender's avatar in groups: a 32-pixel circle, 8 pixels from the bubble.
constexpr int kAvatarSize = 32;
constexpr int kAvatarGap = 8;
// A reply's quote: a 3-pixel bar, its text 8 pixels right of it, 4 above and below.
constexpr int kReplyBar = 3;
constexpr int kReplyPaddingH = 8;
constexpr int kReplyPaddingV = 4;
// A photo's or a video's stand-in: within 320 pixels a side, never under 48.
constexpr int kMediaMax = 320;
constexpr int kMediaMin = 48;
// Another content kind's box.
constexpr int kBoxPadding = 8;
// Code blocks: their lines indented 8 pixels on a tinted ground. Quotations: a bar and 10 pixels.
constexpr int kCodePadding = 8;
constexpr int kQuoteIndent = 10;
constexpr int kQuoteBar = 3;
// The date's and the service message's pills, and the unread bar.
constexpr int kPillPaddingH = 12;
constexpr int kPillPaddingV = 4;
constexpr int kLineMargin = 6;
// The time line: 4 pixels between the time and the mark.
constexpr int kMarkGap = 4;

} // namespace

MessageMetrics::MessageMetrics()
    : scale(textScale())
    , text(typeStyle(TypeRole::BodyLarge))
    , name(typeStyle(TypeRole::LabelLarge))
    , small(typeStyle(TypeRole::BodySmall))
    , replyLine(typeStyle(TypeRole::BodyMedium))
    , box(typeStyle(TypeRole::BodyMedium))
    , time(typeStyle(TypeRole::LabelSmall))
    , line(typeStyle(TypeRole::LabelLarge))
    , textLine(typeLineHeight(TypeRole::BodyLarge))
    , nameLine(typeLineHeight(TypeRole::LabelLarge))
    , smallLine(typeLineHeight(TypeRole::BodySmall))
    , replyLineHeight(typeLineHeight(TypeRole::BodyMedium))
    , boxLine(typeLineHeight(TypeRole::BodyMedium))
    , timeLine(typeLineHeight(TypeRole::LabelSmall))
    , lineLine(typeLineHeight(TypeRole::LabelLarge))
    , sideInset(textScaled(kSideInset))
    , trailingInset(textScaled(kJumpButton + 2 * kJumpMargin))
    , rowGap(textScaled(kRowGap))
    , groupGap(textScaled(kGroupGap))
    , jumpButton(textScaled(kJumpButton))
    , jumpMargin(textScaled(kJumpMargin))
    , maxBubble(textScaled(kMaxBubbleWidth))
    , paddingH(textScaled(kBubblePaddingH))
    , paddingV(textScaled(kBubblePaddingV))
    , partGap(textScaled(kPartGap))
    , avatar(textScaled(kAvatarSize))
    , avatarGap(textScaled(kAvatarGap))
    , replyBar(textScaled(kReplyBar))
    , replyPaddingH(textScaled(kReplyPaddingH))
    , replyPaddingV(textScaled(kReplyPaddingV))
    , mediaMax(textScaled(kMediaMax))
    , mediaMin(textScaled(kMediaMin))
    , boxPadding(textScaled(kBoxPadding))
    , codePadding(textScaled(kCodePadding))
    , quoteIndent(textScaled(kQuoteIndent))
    , quoteBar(textScaled(kQuoteBar))
    , pillPaddingH(textScaled(kPillPaddingH))
    , pillPaddingV(textScaled(kPillPaddingV))
    , lineMargin(textScaled(kLineMargin))
    , markGap(textScaled(kMarkGap))
{
    small.setItalic(true);
}

const MessageMetrics &messageMetrics()
{
    static MessageMetrics kept;
    if (kept.scale != textScale())
        kept = MessageMetrics();
    return kept;
}

BubbleColors bubbleColors(bool outgoing)
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    if (outgoing)
        return {toQColor(scheme.primaryContainer), toQColor(scheme.onPrimaryContainer),
                toQColor(scheme.onPrimaryContainer), toQColor(scheme.primary)};
    return {toQColor(scheme.surfaceContainerHigh), toQColor(scheme.onSurface), toQColor(scheme.onSurfaceVariant),
            toQColor(scheme.primary)};
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QColor blend(const QColor &under, const QColor &over, qreal share)
{
    return QColor::fromRgbF(float(under.redF() + (over.redF() - under.redF()) * share),
                            float(under.greenF() + (over.greenF() - under.greenF()) * share),
                            float(under.blueF() + (over.blueF() - under.blueF()) * share));
}

} // namespace corvelle
