// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_list_screen.h"

#include "core/error/errors.h"
#include "core/ui/app_bar.h"
#include "core/ui/circular_progress.h"
#include "core/ui/icon_button.h"
#include "core/ui/message_panel.h"
#include "core/ui/status_line.h"
#include "features/avatars/presentation/avatar_cache.h"
#include "features/chats/presentation/chat_list_actions.h"
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_list_view.h"
#include "features/chats/presentation/chat_search_panel.h"
#include "features/chats/presentation/chat_tile_delegate.h"
#include "features/telegram/application/connection_status.h"
#include "features/telegram/application/telegram_providers.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvelle {

ChatListScreen::ChatListScreen(QWidget *parent)
    : Screen(parent)
{
}

ChatListScreen::~ChatListScreen()
{
    // The lists are the screen's children once they have shown; until then only the screen has
    // them (and their models, whose loads hold the service).
    if (!_listsShown)
        delete _lists;
}

QWidget *ChatListScreen::build(BuildContext &context)
{
    if (QWidget *page = body())
        return page;
    QWidget *page = _makePage(context);
    _showContent();
    return page;
}

QWidget *ChatListScreen::_makePage(BuildContext &context)
{
    _service = context.read(telegramServiceProvider);
    _store = _service->session();
    _avatars = context.read(avatarCacheProvider);
    _clock = &context.scope().clock();
    _actions = new ChatListActions(_service, this);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _makeBars(layout, page);
    layout->addWidget(
        new StatusLine([](BuildContext &line) { return connectionStatusText(line.watch(connectionProvider)); }));

    _search = new ChatSearchPanel(_service, _avatars);
    layout->addWidget(_search->fieldRow());
    connect(_search, &ChatSearchPanel::chatActivated, this, &ChatListScreen::chatActivated);
    connect(_search, &ChatSearchPanel::messageActivated, this, &ChatListScreen::messageActivated);
    connect(_search, &ChatSearchPanel::searchStarted, this, [this] { _bodyStack->setCurrentWidget(_search); });
    connect(_search, &ChatSearchPanel::searchEnded, this, &ChatListScreen::_searchEnded);
    _makeTabs(layout, page);
    _makeBody(layout);

    _foldersSubscription = _store->subscribe([this](const SessionChange &change, const SessionState &) {
        if (std::holds_alternative<session_change::ChatFolders>(change))
            _rebuildTabs();
    });
    _rebuildTabs();
    // The main list's first chats, asked for at once: the body shows how their load goes.
    ChatListModel *main = _page(ChatListRef::main()).model;
    connect(main->loader(), &ChatListLoader::stateChanged, this, [this] { _showContent(); });
    // Chats that come while the first load waits are shown as they come.
    connect(main, &QAbstractItemModel::rowsInserted, this, [this] { _showContent(); });
    main->fetchMore({});
    return page;
}

void ChatListScreen::_makeBars(QVBoxLayout *layout, QWidget *page)
{
    _bar = new AppBar(QString::fromLatin1(kBarTitle));
    // Refresh asks TDLib again for the main list; the list stays on screen meanwhile.
    auto *refresh = new IconButton(IconGlyph::Refresh, QStringLiteral("Refresh"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { _refresh(); });
    _bar->addActionWidget(refresh);
    // The menu of what concerns the whole account: the connection, and signing out.
    auto *more = new IconButton(IconGlyph::More, QStringLiteral("Menu"));
    auto *menu = new QMenu(more);
    menu->addAction(QString::fromUtf8(kConnectionSettingsText), this, &ChatListScreen::connectionSettingsRequested);
    menu->addAction(QString::fromUtf8(kSignOutText), this, &ChatListScreen::signOutRequested);
    connect(more, &QAbstractButton::clicked, more, [more, menu] {
        menu->popup(more->mapToGlobal(QPoint(more->width() - menu->sizeHint().width(), more->height())));
    });
    _bar->addActionWidget(more);
    // F5 and Ctrl+R do what the button does, wherever the focus is in the window, for as
    // long as this page is shown. Holding the key down refreshes once.
    auto *refreshKeys = new QShortcut(page);
    refreshKeys->setKeys({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    refreshKeys->setContext(Qt::WindowShortcut);
    refreshKeys->setAutoRepeat(false);
    connect(refreshKeys, &QShortcut::activated, this, [this] { _refresh(); });
    layout->addWidget(_bar);

    // The archive's own bar, in place of the main one while the archive shows.
    _archiveBar = new AppBar(QString::fromLatin1(ChatListModel::kArchiveTitle));
    IconButton *back = _archiveBar->setNavigationIcon(IconGlyph::Back, QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] { _closeArchive(); });
    _archiveBar->hide();
    layout->addWidget(_archiveBar);
}

void ChatListScreen::_makeTabs(QVBoxLayout *layout, QWidget *page)
{
    _tabs = new QTabBar;
    _tabs->setAccessibleName(QString::fromLatin1(kTabsName));
    _tabs->setDrawBase(false);
    _tabs->setExpanding(false);
    _tabs->setUsesScrollButtons(true);
    _tabs->setFocusPolicy(Qt::StrongFocus);
    _tabs->hide();
    connect(_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab < 0 || tab >= static_cast<int>(_tabLists.size()))
            return;
        _tabList = _tabLists[static_cast<std::size_t>(tab)];
        _showList(_tabList);
    });
    layout->addWidget(_tabs);
    // Ctrl+1 to Ctrl+9 choose the tab of that place, the whole list's wherever it stands.
    for (int place = 0; place < 9; ++place) {
        auto *tabKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + place)), page);
        tabKey->setContext(Qt::WindowShortcut);
        connect(tabKey, &QShortcut::activated, this, [this, place] { _selectTab(place); });
    }
}

void ChatListScreen::_makeBody(QVBoxLayout *layout)
{
    auto *body = new QWidget;
    _bodyStack = new QStackedLayout(body);
    _holder = new QWidget;
    _contentHolder = new QStackedLayout(_holder);
    _bodyStack->addWidget(_holder);
    _bodyStack->addWidget(_search);
    _bodyStack->setCurrentWidget(_holder);
    layout->addWidget(body, 1);
    _lists = new QWidget;
    _listStack = new QStackedLayout(_lists);
}

ChatListScreen::Content ChatListScreen::_mainContent() const
{
    const ChatListModel *model = _pages.at(ChatListRef::main()).model;
    const ChatListLoader *main = model->loader();
    // The chats that TDLib has given stay on show while the rest waits (for the network, say:
    // the status line tells), and after a load failed.
    if (!_store->state().list(ChatListRef::main()).empty())
        return LiveList{};
    switch (main->state()) {
    case ChatListLoader::State::NotAsked:
    case ChatListLoader::State::Loading:
        return std::monostate();
    case ChatListLoader::State::Failed:
        // TDLib says that some errors are not for the user's eyes: the list shows as it is.
        if (mustNotBeShown(main->error()))
            break;
        return QStringLiteral("Could not load chats: ") + QString::fromStdString(errorText(main->error()));
    case ChatListLoader::State::Loaded:
        break;
    }
    return LiveList{};
}

void ChatListScreen::_showContent()
{
    const Content next = _mainContent();
    if (_content && next == _shown) {
        if (std::holds_alternative<LiveList>(next))
            _loadMoreIfNearEnd();
        return;
    }
    _shown = next;
    QPointer<QWidget> old = _content;
    _content = _contentFor(next);
    _contentHolder->setCurrentWidget(_content);
    // The live lists stay for the screen's life; placeholders and messages go once replaced.
    if (old && old != _content && old != _lists) {
        _contentHolder->removeWidget(old);
        old->deleteLater();
    }
    if (std::holds_alternative<LiveList>(next))
        _loadMoreIfNearEnd();
}

QWidget *ChatListScreen::_contentFor(const Content &content)
{
    QWidget *made = nullptr;
    if (std::holds_alternative<std::monostate>(content))
        made = new ProgressPlaceholder(QStringLiteral("Loading chats"));
    else if (const auto *message = std::get_if<QString>(&content))
        made = new MessagePanel(*message);
    if (made) {
        _contentHolder->addWidget(made);
        return made;
    }
    if (!_listsShown) {
        _listsShown = true;
        _contentHolder->addWidget(_lists);
        _showList(_shownList);
    }
    return _lists;
}

ChatListScreen::ListPage &ChatListScreen::_page(const ChatListRef &list)
{
    const auto found = _pages.find(list);
    if (found != _pages.end())
        return found->second;

    ListPage &made = _pages[list];
    made.page = new QWidget;
    auto *stack = new QStackedLayout(made.page);
    const QString name = list.kind == ChatListKind::Archive ? QString::fromLatin1(ChatListModel::kArchiveTitle)
                                                            : QString::fromLatin1(kBarTitle);
    QListView *view = makeChatListView(name, this, [this, list](int row) {
        ChatListModel *model = _pages.at(list).model;
        if (row < 0 || row >= model->rowCount())
            return;
        if (model->isArchiveRow(row))
            _openArchive();
        else
            Q_EMIT chatActivated(model->chatIdAt(row));
    });
    auto *delegate = new ChatTileDelegate(view);
    delegate->setOpenChat(_openChat);
    view->setItemDelegate(delegate);
    view->installEventFilter(this);
    // A right click reaches the viewport; the keys, the view.
    view->viewport()->installEventFilter(this);
    ChatListModel *model = _makeModel(list, view);
    view->setModel(model);
    openOnToggle(view);
    made.view = view;
    made.model = model;

    const char *emptyText = list.kind == ChatListKind::Main ? kEmptyMessage
        : list.kind == ChatListKind::Archive                ? kEmptyArchiveMessage
                                                            : kEmptyFolderMessage;
    auto *empty = new MessagePanel(QString::fromLatin1(emptyText));
    stack->addWidget(view);
    stack->addWidget(empty);
    const auto showRowsOrMessage = [this, list, stack, view, empty, model] {
        stack->setCurrentWidget(model->rowCount() > 0 ? static_cast<QWidget *>(view) : empty);
        // The focus that left a list for this one while it had no rows to show comes back now.
        if (_focusOnRows && list == _shownList && view->isVisible()
            && (_tabs->hasFocus() || _search->field()->hasFocus())) {
            _focusOnRows = false;
            view->setFocus(Qt::OtherFocusReason);
        }
    };
    showRowsOrMessage();
    connect(model, &QAbstractItemModel::rowsInserted, made.page, showRowsOrMessage);
    connect(model, &QAbstractItemModel::rowsRemoved, made.page, showRowsOrMessage);
    connect(model, &QAbstractItemModel::rowsInserted, made.page, [this] { _loadMoreIfNearEnd(); });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, made.page, [this] { _loadMoreIfNearEnd(); });
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, made.page, [this] { _loadMoreIfNearEnd(); });
    _listStack->addWidget(made.page);
    return made;
}

ChatListModel *ChatListScreen::_makeModel(const ChatListRef &list, QListView *view)
{
    auto *model = new ChatListModel(_store, list, _avatars, view);
    if (list == ChatListRef::main())
        model->setArchiveRow(true);
    model->loadFrom(_service, *_clock);
    // TDLib may give fewer chats than asked for; asking again fills the view. After a failure,
    // or a load that brought nothing, only the user's next scroll asks again.
    connect(model->loader(), &ChatListLoader::loaded, this, [this](bool grew) {
        if (grew)
            QTimer::singleShot(0, this, [this] { _loadMoreIfNearEnd(); });
    });
    return model;
}

void ChatListScreen::_showList(const ChatListRef &list)
{
    const QListView *before = _visibleView();
    const bool hadFocus = before && before->hasFocus();
    _shownList = list;
    if (!_listsShown)
        return; // shown once the first chats are in
    ListPage &page = _page(list);
    _listStack->setCurrentWidget(page.page);
    _focusOnRows = false;
    if (hadFocus) {
        if (page.view->isVisible()) {
            focusList();
        } else {
            // Until its rows come, the focus waits on the tabs (or the search field).
            _focusOnRows = true;
            if (_tabs->isVisible())
                _tabs->setFocus(Qt::OtherFocusReason);
            else
                _search->field()->setFocus(Qt::OtherFocusReason);
        }
    }
    if (page.model->loader()->state() == ChatListLoader::State::NotAsked)
        page.model->fetchMore({});
    else
        _loadMoreIfNearEnd();
}

void ChatListScreen::_rebuildTabs()
{
    const SessionState &state = _store->state();
    const std::vector<ChatFolder> &folders = state.chatFolders;
    // The whole list stands where the user placed it among the folders.
    const auto mainPlace =
        static_cast<std::size_t>(std::clamp<std::int32_t>(state.mainChatListPosition, 0, std::int32_t(folders.size())));
    std::vector<ChatListRef> lists;
    const QSignalBlocker quiet(_tabs);
    while (_tabs->count() > 0)
        _tabs->removeTab(0);
    for (std::size_t place = 0; place <= folders.size(); ++place) {
        if (place == mainPlace) {
            lists.push_back(ChatListRef::main());
            _tabs->addTab(QString::fromLatin1(kAllChatsTab));
        }
        if (place < folders.size()) {
            lists.push_back(ChatListRef::folder(folders[place].id));
            _tabs->addTab(QString::fromStdString(folders[place].name));
        }
    }
    _tabLists = lists;
    // The tab chosen stays chosen while its folder does; else the whole list is back.
    auto kept = std::find(_tabLists.begin(), _tabLists.end(), _tabList);
    if (kept == _tabLists.end())
        kept = std::find(_tabLists.begin(), _tabLists.end(), ChatListRef::main());
    const int current = static_cast<int>(kept - _tabLists.begin());
    _tabs->setCurrentIndex(current);
    _tabs->setVisible(!folders.empty() && _shownList.kind != ChatListKind::Archive);
    if (_tabLists[static_cast<std::size_t>(current)] != _tabList) {
        _tabList = _tabLists[static_cast<std::size_t>(current)];
        if (_shownList.kind != ChatListKind::Archive)
            _showList(_tabList);
    }
}

void ChatListScreen::_selectTab(int tab)
{
    if (tab < 0 || tab >= _tabs->count())
        return;
    if (_shownList.kind == ChatListKind::Archive)
        _closeArchive();
    _tabs->setCurrentIndex(tab);
}

void ChatListScreen::_openArchive()
{
    if (_shownList.kind == ChatListKind::Archive)
        return;
    _tabList = _shownList;
    _bar->hide();
    _archiveBar->show();
    _tabs->hide();
    _showList(ChatListRef::archive());
    focusList();
}

void ChatListScreen::_closeArchive()
{
    if (_shownList.kind != ChatListKind::Archive)
        return;
    _archiveBar->hide();
    _bar->show();
    _tabs->setVisible(!_store->state().chatFolders.empty());
    _showList(_tabList);
    // Back where the user left: the archive's row current.
    ListPage &main = _page(_tabList);
    if (const int row = main.model->archiveRow(); row >= 0)
        main.view->setCurrentIndex(main.model->index(row, 0));
    focusList();
}

QListView *ChatListScreen::_visibleView() const
{
    if (_search->isSearching())
        return _search->view();
    const auto found = _pages.find(_shownList);
    return found != _pages.end() ? found->second.view : nullptr;
}

void ChatListScreen::_searchEnded(bool focus)
{
    _bodyStack->setCurrentWidget(_holder);
    if (focus)
        focusList();
    _loadMoreIfNearEnd();
}

const ChatListRef *ChatListScreen::_listOfView(const QObject *watched) const
{
    for (const auto &[list, page] : _pages)
        if (page.view && (watched == page.view || watched == page.view->viewport()))
            return &list;
    return nullptr;
}

bool ChatListScreen::_rowActionEvent(const ChatListRef &list, QEvent *event)
{
    QListView *view = _pages.at(list).view;
    ChatListModel *model = _pages.at(list).model;
    if (event->type() == QEvent::ContextMenu) {
        const auto *asked = static_cast<QContextMenuEvent *>(event);
        if (asked->reason() == QContextMenuEvent::Mouse) {
            const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(asked->globalPos()));
            if (index.isValid())
                _openRowMenu(list, index.row(), asked->globalPos());
        } else if (view->currentIndex().isValid()) {
            _openRowMenu(list, view->currentIndex().row(), std::nullopt);
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int row = view->currentIndex().row();
    if (row < 0 || row >= model->rowCount())
        return false;
    // The Menu key and Shift+F10 open the current row's menu. Where the desktop also turns the
    // Menu key into a context menu event, that one reaches the menu that is open by then.
    if ((key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier)
        || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
        _openRowMenu(list, row, std::nullopt);
        return true;
    }
    if (model->isArchiveRow(row))
        return false;
    return _actions->handleKey(key, model->chatIdAt(row), list);
}

void ChatListScreen::_openRowMenu(const ChatListRef &list, int row, std::optional<QPoint> globalPos)
{
    QListView *view = _pages.at(list).view;
    ChatListModel *model = _pages.at(list).model;
    if (row < 0 || row >= model->rowCount())
        return;
    const QModelIndex index = model->index(row, 0);
    view->setCurrentIndex(index);
    auto *menu = new QMenu(view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(index.data(Qt::DisplayRole).toString());
    if (model->isArchiveRow(row))
        _actions->addListActions(menu, ChatListRef::archive());
    else
        _actions->addChatActions(menu, model->chatIdAt(row), list);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // From the keyboard, the menu opens over the row's start, where the reader's eye is.
    const QRect rect = view->visualRect(index);
    menu->popup(
        globalPos.value_or(view->viewport()->mapToGlobal(QPoint(rect.left() + rect.height(), rect.center().y()))));
}

bool ChatListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu || event->type() == QEvent::KeyPress)
        if (const ChatListRef *list = _listOfView(watched))
            if (_rowActionEvent(*list, event))
                return true;
    const QKeyEvent *key = plainKeyPress(event);
    if (key && key->key() == Qt::Key_Escape) {
        const auto archive = _pages.find(ChatListRef::archive());
        if (_shownList.kind == ChatListKind::Archive && archive != _pages.end() && watched == archive->second.view) {
            _closeArchive();
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void ChatListScreen::focusList()
{
    QListView *view = _visibleView();
    if (view && view->isVisible())
        view->setFocus(Qt::OtherFocusReason);
}

void ChatListScreen::setOpenChat(ChatId chat)
{
    _openChat = chat;
    for (QListView *view : findChildren<QListView *>()) {
        if (auto *delegate = qobject_cast<ChatTileDelegate *>(view->itemDelegate())) {
            delegate->setOpenChat(chat);
            view->viewport()->update();
        }
    }
}

void ChatListScreen::setCurrentChat(ChatId chat)
{
    const auto found = _pages.find(_shownList);
    if (found == _pages.end())
        return;
    const int row = found->second.model->rowOf(chat);
    if (row < 0)
        return;
    const QModelIndex index = found->second.model->index(row);
    found->second.view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    found->second.view->scrollTo(index);
}

std::optional<ChatId> ChatListScreen::chatBeside(std::optional<ChatId> from, int step, bool unreadOnly) const
{
    const auto found = _pages.find(_shownList);
    if (found == _pages.end() || step == 0)
        return std::nullopt;
    const ChatListModel &model = *found->second.model;
    int row = from ? model.rowOf(*from) : -1;
    if (row < 0)
        row = step > 0 ? -1 : model.rowCount();
    const int direction = step > 0 ? 1 : -1;
    for (int left = std::abs(step), at = row + direction; at >= 0 && at < model.rowCount(); at += direction) {
        const QModelIndex index = model.index(at);
        if (unreadOnly && index.data(ChatListModel::UnreadCountRole).toLongLong() <= 0
            && !index.data(ChatListModel::MarkedAsUnreadRole).toBool())
            continue;
        if (--left == 0)
            return model.chatIdAt(at);
    }
    return std::nullopt;
}

void ChatListScreen::_loadMoreIfNearEnd()
{
    if (!std::holds_alternative<LiveList>(_shown) || _search->isSearching())
        return;
    const auto found = _pages.find(_shownList);
    if (found == _pages.end())
        return;
    ChatListModel *model = found->second.model;
    QListView *view = found->second.view;
    if (!model->canFetchMore({}) || model->loader()->isLoading() || !view->isVisible()
        || view->viewport()->height() <= 0)
        return;
    const int rows = model->rowCount();
    // The last row on show, or the end of the list when the rows do not fill the view.
    const QModelIndex lastShown = view->indexAt(QPoint(1, view->viewport()->height() - 1));
    const int lastRow = lastShown.isValid() ? lastShown.row() : rows - 1;
    if (lastRow < rows - kLoadMoreWithin)
        return;
    model->fetchMore({});
}

void ChatListScreen::_refresh()
{
    _page(ChatListRef::main()).model->loader()->refresh();
}

} // namespace corvelle
