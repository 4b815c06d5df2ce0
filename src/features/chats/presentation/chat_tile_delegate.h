#pragma once

#include <QFont>
#include <QRectF>
#include <QStyledItemDelegate>

namespace corvelle {

/// Paints one chat row: the title (wrapping), the preview on one line when there is one, the
/// unread badge from 1 up, a divider under every row but the last, and the focus state layer and
/// ring on the view's current row while the view has the focus. Rows are painted, not made of
/// widgets, so a long list costs what the visible rows cost. Its sizes follow the text's
/// (textScale): a larger desktop font makes taller rows with wider insets.
class ChatTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// Where the parts of a row lie, as paint() lays them out in `rowRect`.
    struct Geometry {
        QFont titleFont;
        QFont previewFont;
        QRectF title;   ///< the title's lines, as wide as the text column
        QRectF preview; ///< the preview's line; empty without a preview
        QRectF badge;   ///< empty below 1 unread
        QString shownPreview; ///< the preview as painted: on one line, elided to fit
    };
    static Geometry geometry(const QRect &rowRect, const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace corvelle
