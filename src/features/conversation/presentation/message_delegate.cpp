// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_delegate.h"

#include "features/conversation/presentation/message_painter.h"

#include <QAbstractItemView>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace corvelle {

namespace {

/// The width that a list view gives its rows: the viewport's, less the spacing at each side.
int rowWidthOf(const QStyleOptionViewItem &option)
{
    if (auto *view = qobject_cast<const QListView *>(option.widget))
        return std::max(0, view->viewport()->width() - 2 * view->spacing());
    return option.rect.width();
}

const MessageRow *rowOf(const QModelIndex &index)
{
    return index.data(kMessageRowRole).value<const MessageRow *>();
}

} // namespace

MessageDelegate::MessageDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

MessageDelegate::~MessageDelegate() = default;

void MessageDelegate::forgetMessage(MessageId messageId)
{
    _layout.forget(messageId);
    _revealed.remove(messageId);
    if (_selectedMessage == messageId)
        setTextSelection(0, {});
}

bool MessageDelegate::spoilersRevealed(MessageId messageId) const
{
    return _revealed.contains(messageId);
}

void MessageDelegate::setTextSelection(MessageId messageId, TextRange range)
{
    if (range.length <= 0) {
        _selectedMessage = 0;
        _selection = {};
        return;
    }
    _selectedMessage = messageId;
    _selection = range;
}

QSize MessageDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = rowWidthOf(option);
    const MessageRow *row = rowOf(index);
    return {width, row ? _layout.heightOf(*row, width) : 0};
}

MessageDelegate::Geometry MessageDelegate::geometry(const QRect &rowRect, const QModelIndex &index) const
{
    const MessageRow *row = rowOf(index);
    return row ? _layout.geometry(*row, rowRect) : Geometry{};
}

MessageDelegate::Hit MessageDelegate::hitTest(const QRect &rowRect, const QModelIndex &index,
                                              const QPointF &point) const
{
    const MessageRow *row = rowOf(index);
    return row ? _layout.hitTest(*row, rowRect, point, _revealed.contains(row->message.id)) : Hit{};
}

std::optional<QPointF> MessageDelegate::characterCenter(const QRect &rowRect, const QModelIndex &index,
                                                        int position) const
{
    const MessageRow *row = rowOf(index);
    return row ? _layout.characterCenter(*row, rowRect, position) : std::nullopt;
}

int MessageDelegate::textPositionAt(const QRect &rowRect, const QModelIndex &index, const QPointF &point) const
{
    const MessageRow *row = rowOf(index);
    return row ? _layout.textPositionAt(*row, rowRect, point) : -1;
}

void MessageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MessageRow *row = rowOf(index);
    if (!row)
        return;
    MessageRowState state;
    state.focused = option.state & QStyle::State_HasFocus;
    state.spoilersRevealed = _revealed.contains(row->message.id);
    state.highlighted = _highlighted != 0 && _highlighted == row->message.id;
    if (_selectedMessage == row->message.id)
        state.selection = _selection;
    paintMessageRow(*painter, option.rect, *row, _layout.layoutOf(*row, option.rect.width()), state);
}

bool MessageDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const MessageRow *row = rowOf(index);
    if (mouse->button() != Qt::LeftButton || !row)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    const Hit hit = hitTest(option.rect, index, mouse->position());
    const TextRange range = hit.kind == Hit::Kind::Link ? hit.link.range : TextRange{hit.position, 1};
    if (type == QEvent::MouseButtonDblClick) {
        // The double-click's first click has done what it does; the second does not repeat it.
        return hit.kind != Hit::Kind::None;
    }
    if (type == QEvent::MouseButtonPress) {
        _press = {row->message.id, hit.kind, range};
        return hit.kind != Hit::Kind::None;
    }
    // A click is a press and a release on the same link, or anywhere on the same message's spoilers.
    const Press press = std::exchange(_press, Press{});
    if (hit.kind == Hit::Kind::None || press.messageId != row->message.id || press.kind != hit.kind)
        return false;
    if (hit.kind == Hit::Kind::Spoiler) {
        _revealed.insert(row->message.id);
        if (auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)))
            view->update(index);
        else if (option.widget)
            const_cast<QWidget *>(option.widget)->update(option.rect);
        Q_EMIT spoilersRevealedChanged(row->message.id);
        return true;
    }
    if (press.range != hit.link.range)
        return false;
    if (hit.link.url.isValid())
        Q_EMIT linkActivated(hit.link.url);
    else
        Q_EMIT internalLinkActivated(hit.link.target);
    return true;
}

void MessageDelegate::trackHover(QAbstractItemView *view)
{
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

bool MessageDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
        auto *viewport = qobject_cast<QWidget *>(watched);
        auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
        if (view) {
            bool active = false;
            if (event->type() == QEvent::MouseMove) {
                const QPointF point = static_cast<QMouseEvent *>(event)->position();
                const QModelIndex index = view->indexAt(point.toPoint());
                if (index.isValid())
                    active = hitTest(view->visualRect(index), index, point).kind != Hit::Kind::None;
            }
            if (active)
                viewport->setCursor(Qt::PointingHandCursor);
            else
                viewport->unsetCursor();
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace corvelle
