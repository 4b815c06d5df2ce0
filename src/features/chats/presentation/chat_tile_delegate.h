#pragma once

#include <QStyledItemDelegate>

namespace corvelle {

/// Paints one chat row: the title (wrapping), the preview on one line when there is one, the
/// unread badge from 1 up, a divider under every row but the last, and the focus state layer and
/// ring on the view's current row while the view has the focus. Rows are painted, not
/// made of widgets, so a long list costs what the visible rows cost.
class ChatTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace corvelle
