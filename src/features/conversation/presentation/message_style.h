// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>

namespace corvelle {

// The shapes that both laying a row out and painting it need.
inline constexpr qreal kBubbleRadius = 16;
inline constexpr qreal kReplyRadius = 6;
inline constexpr qreal kMediaRadius = 10;
inline constexpr qreal kBoxRadius = 8;
// Tints over a bubble's colour: the quote's ground and a content box's, code's.
inline constexpr float kTintOpacity = 0.10f;
// A service message's pill takes at most this share of the row.
inline constexpr qreal kServiceShare = 0.75;

/// The fonts and sizes of a conversation's rows, at the desktop's text size: every length here is
/// already scaled.
struct MessageMetrics {
    MessageMetrics();

    qreal scale = 0;
    QFont text;
    QFont name;
    QFont small;
    QFont replyLine;
    QFont box;
    QFont time;
    QFont line;
    int textLine = 0;
    int nameLine = 0;
    int smallLine = 0;
    int replyLineHeight = 0;
    int boxLine = 0;
    int timeLine = 0;
    int lineLine = 0;
    int sideInset = 0;
    /// The inset at the bubbles' right: wide enough for the view's round "go to the newest"
    /// button to stand beside them, never on their text.
    int trailingInset = 0;
    /// The space above and below a message: rowGap at a group's ends, groupGap between the
    /// messages of one group.
    int rowGap = 0;
    int groupGap = 0;
    /// The "go to the newest" button: its diameter and its distance from the view's edges.
    int jumpButton = 0;
    int jumpMargin = 0;
    int maxBubble = 0;
    int paddingH = 0;
    int paddingV = 0;
    int partGap = 0;
    int avatar = 0;
    int avatarGap = 0;
    int replyBar = 0;
    int replyPaddingH = 0;
    int replyPaddingV = 0;
    int mediaMax = 0;
    int mediaMin = 0;
    int boxPadding = 0;
    int codePadding = 0;
    int quoteIndent = 0;
    int quoteBar = 0;
    int pillPaddingH = 0;
    int pillPaddingV = 0;
    int lineMargin = 0;
    int markGap = 0;
};

/// The rows' metrics, made again only when the text's size changes.
const MessageMetrics &messageMetrics();

/// The colours of a bubble: its fill, its text, its quieter text (the time), and its accents.
struct BubbleColors {
    QColor fill;
    QColor ink;
    QColor quiet;
    QColor accent;
};

/// The user's own bubbles in the primary container's colours, others' in the surface's.
BubbleColors bubbleColors(bool outgoing);

QColor withAlpha(QColor color, float alpha);

/// `over` at `share` on top of `under`, opaque.
QColor blend(const QColor &under, const QColor &over, qreal share);

} // namespace corvelle
