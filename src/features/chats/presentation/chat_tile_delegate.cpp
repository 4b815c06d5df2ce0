#include "features/chats/presentation/chat_tile_delegate.h"

#include "core/ui/badge.h"
#include "core/ui/divider.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/chats/presentation/chat_list_model.h"

#include <QListView>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace corvelle {

namespace {

// Material list rows: 16-pixel insets, 8 pixels above and below the text, one-line rows at
// least 56 pixels high and two-line rows 72.
constexpr int kInset = 16;
constexpr int kVerticalPadding = 8;
constexpr int kOneLineHeight = 56;
constexpr int kTwoLineHeight = 72;
constexpr int kBadgeDiameter = 20;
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
    QFont title = typeStyle(TypeRole::BodyLarge);
    QFont preview = typeStyle(TypeRole::BodyMedium);
    int titleLine = typeLineHeight(TypeRole::BodyLarge);
    int previewLine = typeLineHeight(TypeRole::BodyMedium);
};

const TileFonts &tileFonts()
{
    static const TileFonts fonts;
    return fonts;
}

/// The width of the row's text column.
int textWidth(int rowWidth, qint64 unreadCount)
{
    const int badgeSpace = unreadCount >= 1 ? kBadgeDiameter + kInset : 0;
    return std::max(1, rowWidth - 2 * kInset - badgeSpace);
}

/// Lays the title out over as many lines as it needs, within `width`.
int layoutTitle(QTextLayout &layout, int width)
{
    const TileFonts &fonts = tileFonts();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(fonts.title);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * fonts.titleLine));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

int rowWidthOf(const QStyleOptionViewItem &option)
{
    if (auto *view = qobject_cast<const QListView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

} // namespace

QSize ChatTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TileFonts &fonts = tileFonts();
    const int width = textWidth(rowWidthOf(option), index.data(ChatListModel::UnreadCountRole).value<qint64>());
    QTextLayout title(index.data(Qt::DisplayRole).toString());
    const int titleLines = layoutTitle(title, width);
    const bool hasPreview = index.data(ChatListModel::HasPreviewRole).toBool();
    const int textHeight = titleLines * fonts.titleLine + (hasPreview ? fonts.previewLine : 0);
    const int minimum = hasPreview ? kTwoLineHeight : kOneLineHeight;
    return {rowWidthOf(option), std::max(minimum, textHeight + 2 * kVerticalPadding)};
}

void ChatTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    const TileFonts &fonts = tileFonts();
    const QRect rect = option.rect;
    const qint64 unread = index.data(ChatListModel::UnreadCountRole).value<qint64>();
    const bool hasPreview = index.data(ChatListModel::HasPreviewRole).toBool();
    const int width = textWidth(rect.width(), unread);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The view sets this for its current row only while it has the focus itself.
    if (option.state & QStyle::State_HasFocus)
        paintFocus(*painter, rect, scheme);

    QTextLayout title(index.data(Qt::DisplayRole).toString());
    const int titleLines = layoutTitle(title, width);
    const int textHeight = titleLines * fonts.titleLine + (hasPreview ? fonts.previewLine : 0);
    const QPointF textTop(rect.left() + kInset, rect.top() + (rect.height() - textHeight) / 2.0);

    painter->setPen(toQColor(scheme.onSurface));
    title.draw(painter, textTop);

    if (hasPreview) {
        painter->setFont(fonts.preview);
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        const QString preview = QFontMetrics(fonts.preview).elidedText(
            index.data(ChatListModel::PreviewRole).toString().simplified(), Qt::ElideRight, width);
        const QRectF line(textTop.x(), textTop.y() + titleLines * fonts.titleLine, width, fonts.previewLine);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, preview);
    }

    if (unread >= 1)
        paintBadge(*painter, QPointF(rect.right() + 1 - kInset - kBadgeDiameter / 2.0, rect.center().y() + 0.5), unread);

    if (index.row() + 1 < index.model()->rowCount())
        paintDivider(*painter, rect);
    painter->restore();
}

} // namespace corvelle
