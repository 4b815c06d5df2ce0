// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_tile_delegate.h"

#include "core/ui/delivery_ticks.h"
#include "core/ui/badge.h"
#include "core/ui/divider.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/avatars/presentation/avatar_painter.h"
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_row_time.h"
#include "features/chats/presentation/search_highlight.h"

#include <QFontMetricsF>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace corvelle {

namespace {

// Material list rows: 16-pixel insets, 8 pixels above and below the text, two-line rows 72
// pixels high. Every row is as high as a two-line one, with or without its preview, so that the
// list reads as even rows; the height grows with the text's size.
constexpr int kInset = 16;
constexpr int kVerticalPadding = 8;
constexpr int kTwoLineHeight = 72;
// The leading avatar: a circle 48 pixels across, as far from the text as from the row's edge.
// Rows grow to hold it with the vertical padding above and below.
constexpr int kAvatarSize = 48;
constexpr int kAvatarGap = 16;
// Between the text and what stands at its right (the time, the marks), and between the marks
// themselves (the ticks and the time, the "@" and the count).
constexpr int kTrailingGap = 8;
constexpr int kMarkGap = 4;
// A chat marked as unread: a dot, smaller than a badge so as not to read as a count.
constexpr int kDotSize = 12;
// A pinned chat's pin and a muted chat's speaker, drawn in 24-unit squares as Material's icons
// are.
constexpr int kPinSize = 16;
constexpr int kMutedSize = 16;
constexpr qreal kIconUnits = 24;
// A sender's name takes at most this share of the preview's line, so that some of the message
// shows after a long name.
constexpr qreal kPrefixShare = 0.6;
// The focused row: Material's focus state layer (onSurface at 10 %) over the row, and a ring in
// the secondary colour inside its edges, clear of the divider.
constexpr float kFocusLayerOpacity = 0.10f;
constexpr int kFocusRingWidth = 2;
constexpr int kFocusRingInset = 2;
constexpr qreal kFocusRingRadius = 8;

/// Marks `rect` as the row that has the keyboard focus.
void paintFocus(QPainter &painter, const QRect &rect, const ColorScheme &scheme)
{
    QColor layer = toQColor(scheme.onSurface);
    layer.setAlphaF(kFocusLayerOpacity);
    painter.fillRect(rect, layer);
    const qreal edge = kFocusRingInset + kFocusRingWidth / 2.0;
    painter.setPen(QPen(toQColor(scheme.secondary), kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect).adjusted(edge, edge, -edge, -edge - 1), kFocusRingRadius, kFocusRingRadius);
}

struct TileFonts {
    qreal scale = textScale();
    QFont title = typeStyle(TypeRole::BodyLarge);
    QFont preview = typeStyle(TypeRole::BodyMedium);
    QFont time = typeStyle(TypeRole::LabelSmall);
    int titleLine = typeLineHeight(TypeRole::BodyLarge);
    int previewLine = typeLineHeight(TypeRole::BodyMedium);
    int timeLine = typeLineHeight(TypeRole::LabelSmall);
    int inset = textScaled(kInset);
    int verticalPadding = textScaled(kVerticalPadding);
    int twoLineHeight = textScaled(kTwoLineHeight);
    int avatar = textScaled(kAvatarSize);
    int avatarGap = textScaled(kAvatarGap);
    int trailingGap = textScaled(kTrailingGap);
    int markGap = textScaled(kMarkGap);
    int dot = textScaled(kDotSize);
    int pin = textScaled(kPinSize);
    int muted = textScaled(kMutedSize);
    QSizeF mentionBadge = badgeBounds({}, QStringLiteral("@")).size();
};

/// The fonts and sizes of the rows, made again only when the text's size changes: rows are
/// painted often and the fonts cost a look-up each.
const TileFonts &tileFonts()
{
    static TileFonts fonts;
    if (fonts.scale != textScale())
        fonts = TileFonts();
    return fonts;
}

/// What one row shows, read from its index once.
struct RowContent {
    QString title;
    bool hasPreview = false;
    bool hasDraft = false;
    QString label; ///< the sender's name, or "Draft"; empty for no prefix
    QString text;  ///< the preview, or the draft's text
    qint64 unread = 0;
    int mentions = 0;
    bool marked = false;
    bool muted = false;
    bool pinned = false;
    QString time;
    int status = ChatListModel::NotOutgoing;
    /// Where the preview matches a search.
    TextMatches matches;

    /// Whether the row has a second line: the preview or the draft.
    bool hasSecondLine() const { return hasPreview || hasDraft; }
};

RowContent contentOf(const QModelIndex &index)
{
    RowContent row;
    row.title = index.data(Qt::DisplayRole).toString();
    row.hasPreview = index.data(ChatListModel::HasPreviewRole).toBool();
    const QString draft = index.data(ChatListModel::DraftRole).toString();
    row.hasDraft = !draft.isNull();
    if (row.hasDraft) {
        row.label = ChatTileDelegate::tr("Draft");
        row.text = draft;
    } else if (row.hasPreview) {
        row.label = index.data(ChatListModel::PreviewSenderRole).toString();
        row.text = index.data(ChatListModel::PreviewRole).toString();
    }
    row.unread = index.data(ChatListModel::UnreadCountRole).value<qint64>();
    row.mentions = index.data(ChatListModel::UnreadMentionCountRole).toInt();
    row.marked = index.data(ChatListModel::MarkedAsUnreadRole).toBool();
    row.muted = index.data(ChatListModel::MutedRole).toBool();
    row.pinned = index.data(ChatListModel::PinnedRole).toBool();
    row.time = chatRowTimeText(index.data(ChatListModel::LastMessageDateRole).toDateTime(),
                               QDateTime::currentDateTime(), QLocale::system());
    row.status = index.data(ChatListModel::OutgoingStatusRole).toInt();
    row.matches = index.data(ChatListModel::MatchRangesRole).value<TextMatches>();
    return row;
}

qreal tickWidth(int status)
{
    switch (status) {
    case ChatListModel::Sent:
        return kTickWidth * textScale();
    case ChatListModel::Read:
        return kDoubleTickWidth * textScale();
    default:
        return 0;
    }
}

/// The marks at the end of a line: the count (or the dot), the "@" left of it, or the pin alone.
struct Marks {
    QRectF badge;
    QRectF mention;
    QRectF dot;
    QRectF pin;
    qreal width = 0;

    void translate(QPointF offset)
    {
        for (QRectF *rect : {&badge, &mention, &dot, &pin}) {
            if (!rect->isNull())
                rect->translate(offset);
        }
    }
};

/// The row's marks laid out from right to left, the line's right end at x 0 and its middle at y 0.
Marks layoutMarks(const RowContent &row)
{
    const TileFonts &fonts = tileFonts();
    Marks marks;
    qreal x = 0;
    auto place = [&](QSizeF size) {
        if (x < 0)
            x -= fonts.markGap;
        const QRectF rect(x - size.width(), -size.height() / 2, size.width(), size.height());
        x = rect.left();
        return rect;
    };
    if (row.unread >= 1)
        marks.badge = place(badgeBounds({}, row.unread).size());
    else if (row.marked)
        marks.dot = place(QSizeF(fonts.dot, fonts.dot));
    if (row.mentions >= 1)
        marks.mention = place(fonts.mentionBadge);
    if (row.pinned && x == 0)
        marks.pin = place(QSizeF(fonts.pin, fonts.pin));
    marks.width = -x;
    return marks;
}

/// The row's parts laid out in `rect`.
ChatTileDelegate::Geometry layoutRow(const QRect &rect, const RowContent &row)
{
    const TileFonts &fonts = tileFonts();
    ChatTileDelegate::Geometry parts;
    parts.titleFont = fonts.title;
    parts.previewFont = fonts.preview;
    parts.timeFont = fonts.time;

    parts.avatar = QRectF(rect.left() + fonts.inset, rect.top() + (rect.height() - fonts.avatar) / 2.0, fonts.avatar,
                          fonts.avatar);
    const int textLeft = rect.left() + fonts.inset + fonts.avatar + fonts.avatarGap;
    const int textRight = rect.left() + rect.width() - fonts.inset;

    // The first line's end: the ticks and the time.
    const qreal timeWidth = row.time.isEmpty() ? 0 : qCeil(QFontMetricsF(fonts.time).horizontalAdvance(row.time));
    const qreal ticks = tickWidth(row.status);
    const qreal timeSpace = timeWidth + ticks + (timeWidth > 0 && ticks > 0 ? fonts.markGap : 0);
    const qreal firstLineEnd = timeSpace > 0 ? timeSpace + fonts.trailingGap : 0;

    // The marks stand at the preview's end, or without a preview left of the time.
    Marks marks = layoutMarks(row);
    const qreal marksSpace = marks.width > 0 ? marks.width + fonts.trailingGap : 0;
    const bool secondLine = row.hasSecondLine();

    // The title takes one line, cut short to leave room for the speaker of a muted chat.
    const int titleWidth = std::max(1, qFloor(textRight - textLeft - firstLineEnd - (secondLine ? 0 : marksSpace)));
    const qreal mutedSpace = row.muted ? fonts.markGap + fonts.muted : 0;
    const QFontMetricsF titleMetrics(fonts.title);
    parts.shownTitle =
        titleMetrics.elidedText(row.title.simplified(), Qt::ElideRight, std::max<qreal>(0, titleWidth - mutedSpace));
    const int textHeight = fonts.titleLine + (secondLine ? fonts.previewLine : 0);
    const QPointF textTop(textLeft, rect.top() + (rect.height() - textHeight) / 2.0);
    const qreal titleRoom = std::max<qreal>(1, titleWidth - mutedSpace);
    const qreal titleEnd = std::clamp<qreal>(qCeil(titleMetrics.horizontalAdvance(parts.shownTitle)), 1, titleRoom);
    parts.title = QRectF(textTop, QSizeF(titleEnd, fonts.titleLine));
    if (row.muted) {
        parts.muted = QRectF(parts.title.right() + fonts.markGap, textTop.y() + (fonts.titleLine - fonts.muted) / 2.0,
                             fonts.muted, fonts.muted);
    }

    if (timeWidth > 0) {
        parts.time = QRectF(textRight - timeWidth, textTop.y() + (fonts.titleLine - fonts.timeLine) / 2.0, timeWidth,
                            fonts.timeLine);
        parts.shownTime = row.time;
    }
    if (ticks > 0) {
        const qreal right = timeWidth > 0 ? parts.time.left() - fonts.markGap : textRight;
        const qreal height = kTickHeight * textScale();
        parts.status = QRectF(right - ticks, textTop.y() + (fonts.titleLine - height) / 2, ticks, height);
    }

    if (secondLine) {
        marks.translate(QPointF(textRight, parts.title.bottom() + fonts.previewLine / 2.0));
        const qreal lineWidth = std::max<qreal>(1, qFloor(textRight - textLeft - marksSpace));
        const QFontMetricsF metrics(fonts.preview);
        qreal prefixWidth = 0;
        if (!row.label.isEmpty()) {
            const QString colon = QStringLiteral(": ");
            const qreal room = (row.hasDraft ? lineWidth : lineWidth * kPrefixShare) - metrics.horizontalAdvance(colon);
            const QString label = metrics.elidedText(row.label.simplified(), Qt::ElideRight, std::max<qreal>(0, room));
            const QString prefix = label + colon;
            if (!label.isEmpty() && metrics.horizontalAdvance(prefix) <= lineWidth) {
                prefixWidth = std::min<qreal>(lineWidth, qCeil(metrics.horizontalAdvance(prefix)));
                parts.prefix = QRectF(textLeft, parts.title.bottom(), prefixWidth, fonts.previewLine);
                parts.shownPrefix = prefix;
            }
        }
        parts.preview = QRectF(textLeft + prefixWidth, parts.title.bottom(),
                               std::max<qreal>(1, lineWidth - prefixWidth), fonts.previewLine);
        parts.shownPreview = metrics.elidedText(row.text.simplified(), Qt::ElideRight, parts.preview.width());
    } else {
        marks.translate(QPointF(textRight - firstLineEnd, textTop.y() + fonts.titleLine / 2.0));
    }
    parts.badge = marks.badge;
    parts.mention = marks.mention;
    parts.dot = marks.dot;
    parts.pin = marks.pin;
    return parts;
}

int rowWidthOf(const QStyleOptionViewItem &option)
{
    if (auto *view = qobject_cast<const QListView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

/// The row's avatar: the chat's photo, or its initials on the chat's hue.
AvatarLook avatarOf(const QModelIndex &index)
{
    return {index.data(ChatListModel::AvatarRole).value<QImage>(),
            index.data(ChatListModel::ChatIdRole).value<qint64>(), index.data(ChatListModel::InitialsRole).toString(),
            index.data(Qt::DisplayRole).toString()};
}

/// A thumbtack tilted by 45 degrees, its point down and to the left, filling `box`.
void paintPin(QPainter &painter, const QRectF &box, const QColor &color)
{
    QPainterPath pin;
    // The head, the body narrowing under it, the collar, and the point.
    pin.moveTo(8, 3);
    pin.lineTo(16, 3);
    pin.lineTo(16, 5.5);
    pin.lineTo(15, 5.5);
    pin.lineTo(15, 10);
    pin.lineTo(18, 14);
    pin.lineTo(6, 14);
    pin.lineTo(9, 10);
    pin.lineTo(9, 5.5);
    pin.lineTo(8, 5.5);
    pin.closeSubpath();
    pin.addRect(11.25, 14, 1.5, 7);

    QTransform transform;
    transform.translate(box.left(), box.top());
    transform.scale(box.width() / kIconUnits, box.height() / kIconUnits);
    transform.translate(kIconUnits / 2, kIconUnits / 2);
    transform.rotate(45);
    transform.translate(-kIconUnits / 2, -kIconUnits / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(transform.map(pin));
}

/// The preview's line with the search's matches marked: each in onPrimaryContainer on a
/// primaryContainer fill, as far as the elided text shows it.
void paintMarkedPreview(QPainter &painter, const QRectF &rect, const QString &shown, const RowContent &row,
                        const ColorScheme &scheme)
{
    // The shown text is the preview itself up to where an ellipsis replaces its end.
    const bool elided = shown != row.text.simplified();
    const int visible = int(shown.size()) - (elided ? 1 : 0);
    QTextCharFormat marked;
    marked.setBackground(toQColor(scheme.primaryContainer));
    marked.setForeground(toQColor(scheme.onPrimaryContainer));
    QList<QTextLayout::FormatRange> formats;
    for (const TextMatch &match : row.matches) {
        const int end = std::min(match.start + match.length, visible);
        if (match.start < end)
            formats.append({match.start, end - match.start, marked});
    }
    QTextLayout layout(shown, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(rect.width());
    layout.endLayout();
    layout.draw(&painter, QPointF(rect.left(), rect.top() + (rect.height() - line.height()) / 2));
}

/// A speaker with a cross beside it, filling `box`: the chat's notifications are off.
void paintMuted(QPainter &painter, const QRectF &box, const QColor &color)
{
    QPainterPath speaker;
    // The magnet and the cone opening to the right.
    speaker.moveTo(3, 9);
    speaker.lineTo(7, 9);
    speaker.lineTo(12, 4);
    speaker.lineTo(12, 20);
    speaker.lineTo(7, 15);
    speaker.lineTo(3, 15);
    speaker.closeSubpath();
    QPainterPath cross;
    cross.moveTo(15, 9);
    cross.lineTo(21, 15);
    cross.moveTo(21, 9);
    cross.lineTo(15, 15);

    QTransform transform;
    transform.translate(box.left(), box.top());
    transform.scale(box.width() / kIconUnits, box.height() / kIconUnits);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(transform.map(speaker));
    painter.setPen(QPen(color, 2 * box.width() / kIconUnits, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(transform.map(cross));
}

} // namespace

ChatTileDelegate::Geometry ChatTileDelegate::geometry(const QRect &rect, const QModelIndex &index)
{
    return layoutRow(rect, contentOf(index));
}

QSize ChatTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index);
    const TileFonts &fonts = tileFonts();
    // The same for every row: the two lines of text or the avatar, with their padding.
    const int text = fonts.titleLine + fonts.previewLine + 2 * fonts.verticalPadding;
    const int avatar = fonts.avatar + 2 * fonts.verticalPadding;
    return {rowWidthOf(option), std::max({fonts.twoLineHeight, text, avatar})};
}

void ChatTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    const RowContent row = contentOf(index);
    const Geometry parts = layoutRow(option.rect, row);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (_openChat != 0 && index.data(ChatListModel::ChatIdRole).toLongLong() == _openChat)
        painter->fillRect(option.rect, toQColor(scheme.secondaryContainer));
    // The view sets this for its current row only while it has the focus itself.
    if (option.state & QStyle::State_HasFocus)
        paintFocus(*painter, option.rect, scheme);

    paintAvatar(*painter, parts.avatar, avatarOf(index));

    painter->setFont(parts.titleFont);
    painter->setPen(toQColor(scheme.onSurface));
    painter->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.shownTitle);
    if (!parts.muted.isEmpty())
        paintMuted(*painter, parts.muted, toQColor(scheme.onSurfaceVariant));

    if (!parts.time.isEmpty()) {
        painter->setFont(parts.timeFont);
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        painter->drawText(parts.time, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, parts.shownTime);
    }
    if (!parts.status.isEmpty())
        paintTicks(*painter, parts.status, row.status == ChatListModel::Read, toQColor(scheme.primary));

    painter->setFont(parts.previewFont);
    if (!parts.prefix.isEmpty()) {
        // A draft's label warns, as unsent text; a sender's name reads as part of the message.
        painter->setPen(toQColor(row.hasDraft ? scheme.error : scheme.onSurface));
        painter->drawText(parts.prefix, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.shownPrefix);
    }
    if (!parts.preview.isEmpty()) {
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        if (row.matches.isEmpty())
            painter->drawText(parts.preview, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.shownPreview);
        else
            paintMarkedPreview(*painter, parts.preview, parts.shownPreview, row, scheme);
    }

    const BadgeColors accent{toQColor(scheme.primary), toQColor(scheme.onPrimary)};
    // A muted chat's count is there to read, not to call: a neutral fill, its digits at a
    // contrast of body text.
    const BadgeColors neutral{toQColor(scheme.outlineVariant), toQColor(scheme.onSurfaceVariant)};
    if (!parts.badge.isEmpty())
        paintBadge(*painter, parts.badge.center(), QString::number(row.unread), row.muted ? neutral : accent);
    if (!parts.mention.isEmpty())
        paintBadge(*painter, parts.mention.center(), QStringLiteral("@"), accent);
    if (!parts.dot.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(toQColor(row.muted ? scheme.outline : scheme.primary));
        painter->drawEllipse(parts.dot);
    }
    if (!parts.pin.isEmpty())
        paintPin(*painter, parts.pin, toQColor(scheme.onSurfaceVariant));

    if (index.row() + 1 < index.model()->rowCount())
        paintDivider(*painter, option.rect);
    painter->restore();
}

} // namespace corvelle
