// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_list_view.h"

#include "core/ui/overlay_scroll_bar.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QResizeEvent>

namespace corvelle {

namespace {

/// The lists' views. The mouse and the keys never select a row: they move the current row and
/// open it. The one way a row gets selected is a screen reader's "Toggle", the action that Qt
/// gives list items on the accessibility bus, and the screen takes that as opening the row.
class ChatListView : public QListView {
public:
    using QListView::QListView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &, const QEvent *) const override
    {
        return QItemSelectionModel::NoUpdate;
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QListView::resizeEvent(event);
        // A row is as high as its text needs at the row's width, so a new width lays the rows
        // out anew; Qt does that by itself only for a new height.
        if (event->oldSize().width() != event->size().width())
            scheduleDelayedItemsLayout();
    }
};

} // namespace

QListView *makeChatListView(const QString &name, QObject *context, const std::function<void(int row)> &open)
{
    // The view is set up completely before it gets its rows: some settings (the scroll mode
    // among them) lay out the whole list at once when a model is already there, which for a
    // long list costs many times what the first frame needs. Batched, the view lays out the
    // rows that the first frame shows and the rest on later turns of the event loop.
    auto *view = new ChatListView;
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(100);
    // Rows are not selected, but the view keeps a current row all the same: Tab gives the view
    // the focus with the first row current, the arrow keys, Page Up and Down, Home and End move
    // it and scroll it into view, and the delegate marks it while the view has the focus. The
    // model is the same for the screen's life, so the current row follows its chat as rows move.
    // One row can be selected only so that a reader's Toggle reaches the screen (ChatListView).
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin bar over the rows' right edge, only while they overflow: the rows keep their width.
    useOverlayScrollBars(view);
    view->setResizeMode(QListView::Adjust);
    view->setAccessibleName(name);
    // A click opens a row, and so does Enter on the current row (activated), whatever the
    // style says about single clicks.
    const auto openIndex = [open](const QModelIndex &index) {
        if (index.isValid())
            open(index.row());
    };
    QObject::connect(view, &QAbstractItemView::clicked, context, openIndex);
    QObject::connect(view, &QAbstractItemView::activated, context, openIndex);
    return view;
}

void openOnToggle(QListView *view)
{
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [view](const QItemSelection &selected) {
                         const QModelIndexList rows = selected.indexes();
                         if (rows.isEmpty())
                             return;
                         const QPersistentModelIndex row = rows.first();
                         view->selectionModel()->clearSelection();
                         view->setCurrentIndex(row);
                         Q_EMIT view->activated(row);
                     });
}

const QKeyEvent *plainKeyPress(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier ? key : nullptr;
}

} // namespace corvelle
