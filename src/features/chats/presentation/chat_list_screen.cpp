#include "features/chats/presentation/chat_list_screen.h"

#include "core/error/errors.h"
#include "core/scope/async_value.h"
#include "core/ui/app_bar.h"
#include "core/ui/circular_progress.h"
#include "core/ui/icon_button.h"
#include "core/ui/message_panel.h"
#include "core/ui/status_line.h"
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_tile_delegate.h"
#include "features/telegram/application/connection_status.h"
#include "features/telegram/application/telegram_providers.h"

#include <QApplication>
#include <QListView>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace corvelle {

ChatListScreen::ChatListScreen(QWidget *parent)
    : Screen(parent)
{
}

QWidget *ChatListScreen::build(BuildContext &context)
{
    const Content next = when(
        context.watch(chatsProvider), [] { return Content(std::monostate()); },
        [](const std::exception_ptr &error, const StackTrace &) {
            return Content(QStringLiteral("Could not load chats: ") + QString::fromStdString(errorText(error)));
        },
        [](const TelegramChatList &list) {
            return list->empty() ? Content(QString::fromLatin1(emptyMessage)) : Content(list);
        });

    // The page stays; a build only changes what the body shows, and only when that differs, so
    // a refreshed list keeps its place (and its scroll position) while the new one loads.
    QWidget *page = body();
    if (!page) {
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new AppBar(QString::fromLatin1(barTitle));
        const auto refreshChats = [scope = &context.scope()] { scope->invalidate(chatsProvider); };
        auto *refresh = new IconButton(IconGlyph::Refresh, QStringLiteral("Refresh"));
        connect(refresh, &QAbstractButton::clicked, refresh, refreshChats);
        bar->addActionWidget(refresh);
        // F5 and Ctrl+R do what the button does, wherever the focus is in the window, for as
        // long as this page is shown. Holding the key down refreshes once.
        auto *refreshKeys = new QShortcut(page);
        refreshKeys->setKeys({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
        refreshKeys->setContext(Qt::WindowShortcut);
        refreshKeys->setAutoRepeat(false);
        connect(refreshKeys, &QShortcut::activated, page, refreshChats);
        layout->addWidget(bar);
        layout->addWidget(new StatusLine(
            [](BuildContext &line) { return connectionStatusText(line.watch(connectionUpdatesProvider)); }));
        auto *holder = new QWidget;
        _contentHolder = new QStackedLayout(holder);
        layout->addWidget(holder, 1);
    } else if (next == _shown) {
        return page;
    }

    _shown = next;
    QPointer<QWidget> old = _content;
    // A list that had the keyboard focus hands it on to the list that replaces it, with its
    // current row where it was (or on the last row, if the new list is shorter), so that
    // refreshing from the keyboard does not throw the user out of the list.
    QWidget *focused = QApplication::focusWidget();
    auto *oldList = qobject_cast<QListView *>(old.data());
    const bool listHadFocus = oldList && focused && (focused == oldList || oldList->isAncestorOf(focused));
    const int currentRow = oldList ? oldList->currentIndex().row() : -1;
    _content = _contentFor(next);
    auto *newList = qobject_cast<QListView *>(_content.data());
    if (newList && listHadFocus && currentRow >= 0) {
        const int row = std::min(currentRow, newList->model()->rowCount() - 1);
        newList->selectionModel()->setCurrentIndex(newList->model()->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    _contentHolder->addWidget(_content);
    _contentHolder->setCurrentWidget(_content);
    if (newList && listHadFocus)
        newList->setFocus(Qt::OtherFocusReason);
    if (old) {
        _contentHolder->removeWidget(old);
        old->deleteLater();
    }
    return page;
}

QWidget *ChatListScreen::_contentFor(const Content &content)
{
    if (std::holds_alternative<std::monostate>(content))
        return new ProgressPlaceholder(QStringLiteral("Loading chats"));
    if (const auto *message = std::get_if<QString>(&content))
        return new MessagePanel(*message);
    // The view is set up completely before it gets its rows: some settings (the scroll mode
    // among them) lay out the whole list at once when a model is already there, which for a
    // long list costs many times what the first frame needs. Batched, the view lays out the
    // rows that the first frame shows and the rest on later turns of the event loop.
    auto *view = new QListView;
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(100);
    view->setItemDelegate(new ChatTileDelegate(view));
    // Rows cannot be selected, but the view keeps a current row all the same: Tab gives the view
    // the focus with the first row current, the arrow keys, Page Up and Down, Home and End move
    // it and scroll it into view, and the delegate marks it while the view has the focus.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setResizeMode(QListView::Adjust);
    view->setAccessibleName(QString::fromLatin1(barTitle));
    view->setModel(new ChatListModel(std::get<TelegramChatList>(content), view));
    return view;
}

} // namespace corvelle
