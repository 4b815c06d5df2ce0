// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStyledItemDelegate>

namespace corvelle {

/// Paints one chat row as a messenger's list shows it: the chat's photo or initials in a circle
/// at the left; the title on one line (cut short with "…"), a crossed speaker after it for a
/// muted chat, and the last message's time at the top right, after a tick or two for the user's
/// own message; below it the preview on one line ("Ann: " before it in groups, "Draft: " and the
/// draft in its place while one is kept), and at its right the unread count, an "@" for unread
/// mentions, a dot for a chat marked as unread, or a pin for a pinned chat with none of those. A
/// divider lies under every row but the last, and the focus state layer and ring on the view's
/// current row while the view has the focus. Every row has the same height, whatever its title
/// and whether it has a preview. Rows are painted, not made of widgets, so a long list costs what
/// the visible rows cost. Its sizes follow the text's (textScale): a larger desktop font makes
/// taller rows with wider insets.
class ChatTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// Where the parts of a row lie, as paint() lays them out in `rowRect`. A part that the row
    /// does not show has an empty rect.
    struct Geometry {
        QFont titleFont;
        QFont previewFont;
        QFont timeFont;
        QRectF avatar;        ///< the photo's or the initials' circle, at the left
        QRectF title;         ///< the title's text on its line, at most as wide as the room beside the time
        QRectF muted;         ///< the muted chat's speaker, after the title's text; empty when not muted
        QRectF time;          ///< the last message's time, right-aligned on the title's first line
        QRectF status;        ///< the ticks of the user's own last message, left of the time
        QRectF prefix;        ///< "Ann: " or "Draft: ", at the start of the preview's line
        QRectF preview;       ///< the preview (or the draft) after the prefix
        QRectF badge;         ///< the unread count; empty below 1 unread
        QRectF mention;       ///< the "@" of unread mentions, left of the count
        QRectF dot;           ///< a chat marked as unread that has no unread count
        QRectF pin;           ///< a pinned chat that shows none of the marks above
        QString shownTitle;   ///< the title as painted: on one line, elided to fit
        QString shownTime;    ///< the time as painted
        QString shownPrefix;  ///< the prefix as painted: the sender elided to fit, and ": "
        QString shownPreview; ///< the preview as painted: on one line, elided to fit
    };
    static Geometry geometry(const QRect &rowRect, const QModelIndex &index);

    /// The chat whose conversation shows beside the list: its row is filled in the secondary
    /// container colour. 0 for none.
    void setOpenChat(qint64 chatId) { _openChat = chatId; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    qint64 _openChat = 0;
};

} // namespace corvelle
