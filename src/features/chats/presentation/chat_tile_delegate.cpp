#include "features/chats/presentation/chat_tile_delegate.h"

#include "core/ui/badge.h"
#include "core/ui/divider.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/chats/presentation/chat_list_model.h"

#include <QListView>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace corvelle {

namespace {

// Material list rows: 16-pixel insets, 8 pixels above and below the text, one-line rows at
// least 56 pixels high and two-line rows 72. All grow with the text, as its lines do.
constexpr int kInset = 16;
constexpr int kVerticalPadding = 8;
constexpr int kOneLineHeight = 56;
constexpr int kTwoLineHeight = 72;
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
    int titleLine = typeLineHeight(TypeRole::BodyLarge);
    int previewLine = typeLineHeight(TypeRole::BodyMedium);
    int inset = textScaled(kInset);
    int verticalPadding = textScaled(kVerticalPadding);
    int oneLineHeight = textScaled(kOneLineHeight);
    int twoLineHeight = textScaled(kTwoLineHeight);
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

/// The badge's bounds for a row whose right end is `right`, centred on `centreY`; empty below 1.
QRectF badgeArea(int right, qreal centreY, qint64 unreadCount)
{
    if (unreadCount < 1)
        return {};
    const QRectF bounds = badgeBounds({}, unreadCount);
    return badgeBounds(QPointF(right + 1 - tileFonts().inset - bounds.width() / 2, centreY), unreadCount);
}

/// The width of the row's text column: what the insets and the badge, as wide as its count
/// makes it, leave.
int textWidth(int rowWidth, qint64 unreadCount)
{
    const TileFonts &fonts = tileFonts();
    const int badgeSpace =
        unreadCount >= 1 ? qCeil(badgeBounds({}, unreadCount).width()) + fonts.inset : 0;
    return std::max(1, rowWidth - 2 * fonts.inset - badgeSpace);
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

ChatTileDelegate::Geometry ChatTileDelegate::geometry(const QRect &rect, const QModelIndex &index)
{
    const TileFonts &fonts = tileFonts();
    const qint64 unread = index.data(ChatListModel::UnreadCountRole).value<qint64>();
    const bool hasPreview = index.data(ChatListModel::HasPreviewRole).toBool();
    const int width = textWidth(rect.width(), unread);

    QTextLayout title(index.data(Qt::DisplayRole).toString());
    const int titleLines = layoutTitle(title, width);
    const int textHeight = titleLines * fonts.titleLine + (hasPreview ? fonts.previewLine : 0);
    const QPointF textTop(rect.left() + fonts.inset, rect.top() + (rect.height() - textHeight) / 2.0);

    Geometry geometry;
    geometry.titleFont = fonts.title;
    geometry.previewFont = fonts.preview;
    geometry.title = QRectF(textTop, QSizeF(width, titleLines * fonts.titleLine));
    if (hasPreview) {
        geometry.preview = QRectF(textTop.x(), geometry.title.bottom(), width, fonts.previewLine);
        geometry.shownPreview = QFontMetrics(fonts.preview).elidedText(
            index.data(ChatListModel::PreviewRole).toString().simplified(), Qt::ElideRight, width);
    }
    geometry.badge = badgeArea(rect.right(), rect.center().y() + 0.5, unread);
    return geometry;
}

QSize ChatTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TileFonts &fonts = tileFonts();
    const int width = textWidth(rowWidthOf(option), index.data(ChatListModel::UnreadCountRole).value<qint64>());
    QTextLayout title(index.data(Qt::DisplayRole).toString());
    const int titleLines = layoutTitle(title, width);
    const bool hasPreview = index.data(ChatListModel::HasPreviewRole).toBool();
    const int textHeight = titleLines * fonts.titleLine + (hasPreview ? fonts.previewLine : 0);
    const int minimum = hasPreview ? fonts.twoLineHeight : fonts.oneLineHeight;
    return {rowWidthOf(option), std::max(minimum, textHeight + 2 * fonts.verticalPadding)};
}

void ChatTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    const Geometry parts = geometry(option.rect, index);
    const qint64 unread = index.data(ChatListModel::UnreadCountRole).value<qint64>();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The view sets this for its current row only while it has the focus itself.
    if (option.state & QStyle::State_HasFocus)
        paintFocus(*painter, option.rect, scheme);

    QTextLayout title(index.data(Qt::DisplayRole).toString());
    layoutTitle(title, qRound(parts.title.width()));
    painter->setPen(toQColor(scheme.onSurface));
    title.draw(painter, parts.title.topLeft());

    if (!parts.preview.isEmpty()) {
        painter->setFont(parts.previewFont);
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        painter->drawText(parts.preview, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.shownPreview);
    }

    if (unread >= 1)
        paintBadge(*painter, parts.badge.center(), unread);

    if (index.row() + 1 < index.model()->rowCount())
        paintDivider(*painter, option.rect);
    painter->restore();
}

} // namespace corvelle
