// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_list_screen.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/scope/async_value.h"
#include "core/ui/app_bar.h"
#include "core/ui/circular_progress.h"
#include "core/ui/icon_button.h"
#include "core/ui/material_color.h"
#include "core/ui/message_panel.h"
#include "core/ui/status_line.h"
#include "core/ui/theme.h"
#include "features/avatars/presentation/avatar_cache.h"
#include "features/chats/chats_log.h"
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_search_model.h"
#include "features/chats/presentation/chat_tile_delegate.h"
#include "features/telegram/application/connection_status.h"
#include "features/telegram/application/telegram_providers.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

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

/// Chat rows as the chat list paints them, and the search's heading as a small label over the
/// chats it heads.
class ChatSearchDelegate : public ChatTileDelegate {
public:
    using ChatTileDelegate::ChatTileDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.data(ChatSearchModel::HeadingRole).toBool()) {
            ChatTileDelegate::paint(painter, option, index);
            return;
        }
        const ColorScheme &scheme = ColorScheme::appScheme();
        painter->save();
        painter->fillRect(option.rect, toQColor(scheme.surfaceContainer));
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        painter->setFont(typeStyle(TypeRole::LabelLarge));
        painter->drawText(option.rect.adjusted(textScaled(16), 0, -textScaled(16), 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
            painter->setPen(QPen(toQColor(scheme.secondary), 2));
            painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.data(ChatSearchModel::HeadingRole).toBool())
            return ChatTileDelegate::sizeHint(option, index);
        return {option.rect.width(), typeLineHeight(TypeRole::LabelLarge) + textScaled(16)};
    }
};

/// Takes a reader's Toggle on a row of the view as opening it: the row becomes current, opens,
/// and stays unselected. For a view that has its model.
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

} // namespace

ChatListScreen::ChatListScreen(QWidget *parent)
    : Screen(parent)
{
}

ChatListScreen::~ChatListScreen() = default;

QWidget *ChatListScreen::build(BuildContext &context)
{
    const Content next = when(
        context.watch(mainChatListProvider), [] { return Content(std::monostate()); },
        [](const std::exception_ptr &error, const StackTrace &) {
            return Content(QStringLiteral("Could not load chats: ") + QString::fromStdString(errorText(error)));
        },
        [this](ChatsLoaded loaded) {
            LoadState &main = _loads[ChatListRef::main()];
            main.asked = true;
            main.allLoaded = main.allLoaded || loaded == ChatsLoaded::All;
            return Content(LiveList{});
        });

    QWidget *page = body();
    if (!page) {
        page = _makePage(context);
    } else if (next == _shown) {
        if (std::holds_alternative<LiveList>(next))
            _loadMoreIfNearEnd();
        return page;
    }

    _shown = next;
    QPointer<QWidget> old = _content;
    _content = _contentFor(next);
    if (_contentHolder->indexOf(_content) < 0)
        _contentHolder->addWidget(_content);
    _contentHolder->setCurrentWidget(_content);
    // The live lists stay for the screen's life; placeholders and messages go once replaced.
    if (old && old != _content && old != _lists) {
        _contentHolder->removeWidget(old);
        old->deleteLater();
    }
    if (std::holds_alternative<LiveList>(next))
        _loadMoreIfNearEnd();
    return page;
}

QWidget *ChatListScreen::_makePage(BuildContext &context)
{
    _service = context.read(telegramServiceProvider);
    _store = _service->session();
    _avatars = context.read(avatarCacheProvider);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _bar = new AppBar(QString::fromLatin1(barTitle));
    // Refresh asks TDLib again; the list stays on screen meanwhile.
    const auto refreshChats = [scope = &context.scope()] { scope->invalidate(mainChatListProvider); };
    auto *refresh = new IconButton(IconGlyph::Refresh, QStringLiteral("Refresh"));
    connect(refresh, &QAbstractButton::clicked, refresh, refreshChats);
    _bar->addActionWidget(refresh);
    // The menu of what concerns the whole account: the connection, and signing out.
    auto *more = new IconButton(IconGlyph::More, QStringLiteral("Menu"));
    auto *menu = new QMenu(more);
    menu->addAction(QString::fromUtf8(connectionSettingsText), this, &ChatListScreen::connectionSettingsRequested);
    menu->addAction(QString::fromUtf8(signOutText), this, &ChatListScreen::signOutRequested);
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
    connect(refreshKeys, &QShortcut::activated, page, refreshChats);
    layout->addWidget(_bar);

    // The archive's own bar, in place of the main one while the archive shows.
    _archiveBar = new AppBar(QString::fromLatin1(ChatListModel::archiveTitle));
    IconButton *back = _archiveBar->setNavigationIcon(IconGlyph::Back, QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] { _closeArchive(); });
    _archiveBar->hide();
    layout->addWidget(_archiveBar);

    layout->addWidget(
        new StatusLine([](BuildContext &line) { return connectionStatusText(line.watch(connectionProvider)); }));

    _search = new QLineEdit;
    _search->setPlaceholderText(QString::fromLatin1(searchPlaceholder));
    _search->setAccessibleName(QString::fromLatin1(searchName));
    _search->setClearButtonEnabled(true);
    _search->installEventFilter(this);
    auto *searchRow = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(textScaled(16), textScaled(4), textScaled(16), textScaled(8));
    searchLayout->addWidget(_search);
    layout->addWidget(searchRow);
    connect(_search, &QLineEdit::textEdited, this, &ChatListScreen::_searchEdited);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear button and clear() change the text without an edit.
        if (text.isEmpty() && _searching())
            _searchEdited(text);
    });
    connect(_search, &QLineEdit::returnPressed, this, &ChatListScreen::_openFirstResult);
    auto *searchKeys = new QShortcut(page);
    searchKeys->setKeys({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_K)});
    searchKeys->setContext(Qt::WindowShortcut);
    connect(searchKeys, &QShortcut::activated, this, [this] {
        _search->setFocus(Qt::ShortcutFocusReason);
        _search->selectAll();
    });
    _searchTimer = new QTimer(this);
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(kSearchDelay);
    connect(_searchTimer, &QTimer::timeout, this, [this] {
        const QString query = _searchModel->query();
        if (query.isEmpty())
            return;
        backgroundWork::start(_searchKnown(query), "searching the chats");
        backgroundWork::start(_searchGlobal(query), "searching the chats on the server");
    });

    _tabs = new QTabBar;
    _tabs->setAccessibleName(QString::fromLatin1(tabsName));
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
    // Ctrl+1 to Ctrl+9 choose the tab of that place: Ctrl+1 the whole list.
    for (int place = 0; place < 9; ++place) {
        auto *tabKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + place)), page);
        tabKey->setContext(Qt::WindowShortcut);
        connect(tabKey, &QShortcut::activated, this, [this, place] { _selectTab(place); });
    }

    auto *body = new QWidget;
    _bodyStack = new QStackedLayout(body);
    _holder = new QWidget;
    _contentHolder = new QStackedLayout(_holder);
    _bodyStack->addWidget(_holder);

    _searchPage = new QWidget;
    auto *searchStack = new QStackedLayout(_searchPage);
    _searchView = _makeView(QString::fromLatin1(searchResultsName), [this](int row) {
        if (row >= 0 && row < _searchModel->rowCount() && _searchModel->chatIdAt(row) != 0)
            Q_EMIT chatActivated(_searchModel->chatIdAt(row));
    });
    _searchView->setItemDelegate(new ChatSearchDelegate(_searchView));
    _searchModel = new ChatSearchModel(_store, _avatars, _searchView);
    _searchView->setModel(_searchModel);
    openOnToggle(_searchView);
    auto *noResults = new MessagePanel(QString::fromLatin1(noResultsMessage));
    searchStack->addWidget(_searchView);
    searchStack->addWidget(noResults);
    // Results that come in later keep the current row on its chat.
    auto currentChat = std::make_shared<ChatId>(0);
    connect(_searchModel, &QAbstractItemModel::modelAboutToBeReset, _searchPage, [this, currentChat] {
        const QModelIndex current = _searchView->currentIndex();
        *currentChat = current.isValid() ? _searchModel->chatIdAt(current.row()) : 0;
    });
    connect(_searchModel, &QAbstractItemModel::modelReset, _searchPage, [this, searchStack, noResults, currentChat] {
        searchStack->setCurrentWidget(_searchModel->rowCount() > 0 ? static_cast<QWidget *>(_searchView) : noResults);
        for (int row = 0; *currentChat != 0 && row < _searchModel->rowCount(); ++row) {
            if (_searchModel->chatIdAt(row) == *currentChat) {
                _searchView->setCurrentIndex(_searchModel->index(row, 0));
                break;
            }
        }
    });
    _bodyStack->addWidget(_searchPage);
    _bodyStack->setCurrentWidget(_holder);
    layout->addWidget(body, 1);

    _foldersSubscription = _store->subscribe([this](const SessionChange &change, const SessionState &) {
        if (std::holds_alternative<session_change::ChatFolders>(change))
            _rebuildTabs();
    });
    _rebuildTabs();
    return page;
}

QWidget *ChatListScreen::_contentFor(const Content &content)
{
    if (std::holds_alternative<std::monostate>(content))
        return new ProgressPlaceholder(QStringLiteral("Loading chats"));
    if (const auto *message = std::get_if<QString>(&content))
        return new MessagePanel(*message);
    if (!_lists) {
        _lists = new QWidget;
        _listStack = new QStackedLayout(_lists);
        _showList(_shownList);
    }
    return _lists;
}

QListView *ChatListScreen::_makeView(const QString &name, const std::function<void(int row)> &open)
{
    // The view is set up completely before it gets its rows: some settings (the scroll mode
    // among them) lay out the whole list at once when a model is already there, which for a
    // long list costs many times what the first frame needs. Batched, the view lays out the
    // rows that the first frame shows and the rest on later turns of the event loop.
    auto *view = new ChatListView;
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(100);
    auto *delegate = new ChatTileDelegate(view);
    delegate->setOpenChat(_openChat);
    view->setItemDelegate(delegate);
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
    view->setResizeMode(QListView::Adjust);
    view->setAccessibleName(name);
    view->installEventFilter(this);
    // A click opens a row, and so does Enter on the current row (activated), whatever the
    // style says about single clicks.
    const auto openIndex = [open](const QModelIndex &index) {
        if (index.isValid())
            open(index.row());
    };
    connect(view, &QAbstractItemView::clicked, this, openIndex);
    connect(view, &QAbstractItemView::activated, this, openIndex);
    return view;
}

ChatListScreen::ListPage &ChatListScreen::_page(const ChatListRef &list)
{
    const auto found = _pages.find(list);
    if (found != _pages.end())
        return found->second;

    ListPage &made = _pages[list];
    made.page = new QWidget;
    auto *stack = new QStackedLayout(made.page);
    const QString name = list.kind == ChatListKind::Archive ? QString::fromLatin1(ChatListModel::archiveTitle)
                                                            : QString::fromLatin1(barTitle);
    QListView *view = _makeView(name, [this, list](int row) {
        ChatListModel *model = _pages.at(list).model;
        if (row < 0 || row >= model->rowCount())
            return;
        if (model->isArchiveRow(row))
            _openArchive();
        else
            Q_EMIT chatActivated(model->chatIdAt(row));
    });
    auto *model = new ChatListModel(_store, list, _avatars, view);
    if (list == ChatListRef::main())
        model->setArchiveRow(true);
    view->setModel(model);
    openOnToggle(view);
    made.view = view;
    made.model = model;

    const char *emptyText = list.kind == ChatListKind::Main ? emptyMessage
        : list.kind == ChatListKind::Archive                ? emptyArchiveMessage
                                                            : emptyFolderMessage;
    auto *empty = new MessagePanel(QString::fromLatin1(emptyText));
    stack->addWidget(view);
    stack->addWidget(empty);
    const auto showRowsOrMessage = [this, list, stack, view, empty, model] {
        stack->setCurrentWidget(model->rowCount() > 0 ? static_cast<QWidget *>(view) : empty);
        // The focus that left a list for this one while it had no rows to show comes back now.
        if (_focusOnRows && list == _shownList && view->isVisible() && (_tabs->hasFocus() || _search->hasFocus())) {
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

void ChatListScreen::_showList(const ChatListRef &list)
{
    const QListView *before = _visibleView();
    const bool hadFocus = before && before->hasFocus();
    _shownList = list;
    if (!_listStack)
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
                _search->setFocus(Qt::OtherFocusReason);
        }
    }
    if (!_loads[list].asked)
        _startLoad(list);
    else
        _loadMoreIfNearEnd();
}

void ChatListScreen::_rebuildTabs()
{
    const std::vector<ChatFolder> &folders = _store->state().chatFolders;
    std::vector<ChatListRef> lists{ChatListRef::main()};
    for (const ChatFolder &folder : folders)
        lists.push_back(ChatListRef::folder(folder.id));

    const QSignalBlocker quiet(_tabs);
    while (_tabs->count() > 0)
        _tabs->removeTab(0);
    _tabLists = lists;
    _tabs->addTab(QString::fromLatin1(allChatsTab));
    for (const ChatFolder &folder : folders)
        _tabs->addTab(QString::fromStdString(folder.name));
    // The tab chosen stays chosen while its folder does; else the whole list is back.
    const auto kept = std::find(_tabLists.begin(), _tabLists.end(), _tabList);
    const int current = kept != _tabLists.end() ? static_cast<int>(kept - _tabLists.begin()) : 0;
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
    if (_searching())
        return _searchView;
    const auto found = _pages.find(_shownList);
    return found != _pages.end() ? found->second.view : nullptr;
}

void ChatListScreen::focusList()
{
    QListView *view = _visibleView();
    if (view && view->isVisible())
        view->setFocus(Qt::OtherFocusReason);
}

bool ChatListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return Screen::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return Screen::eventFilter(watched, event);
    if (watched == _search) {
        if (key->key() == Qt::Key_Escape) {
            _leaveSearch();
            return true;
        }
        if (key->key() == Qt::Key_Down && _searching()) {
            const int first = _searchModel->firstChatRow();
            if (first >= 0) {
                _searchView->setCurrentIndex(_searchModel->index(first, 0));
                _searchView->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    } else if (key->key() == Qt::Key_Escape) {
        if (watched == _searchView) {
            _leaveSearch();
            return true;
        }
        const auto archive = _pages.find(ChatListRef::archive());
        if (_shownList.kind == ChatListKind::Archive && archive != _pages.end() && watched == archive->second.view) {
            _closeArchive();
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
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
    if (!std::holds_alternative<LiveList>(_shown) || _searching())
        return;
    const auto found = _pages.find(_shownList);
    if (found == _pages.end())
        return;
    const LoadState &state = _loads[_shownList];
    QListView *view = found->second.view;
    if (!state.asked || state.allLoaded || state.loading || !view->isVisible() || view->viewport()->height() <= 0)
        return;
    const int rows = found->second.model->rowCount();
    // The last row on show, or the end of the list when the rows do not fill the view.
    const QModelIndex lastShown = view->indexAt(QPoint(1, view->viewport()->height() - 1));
    const int lastRow = lastShown.isValid() ? lastShown.row() : rows - 1;
    if (lastRow < rows - kLoadMoreWithin)
        return;
    _startLoad(_shownList);
}

void ChatListScreen::_startLoad(const ChatListRef &list)
{
    LoadState &state = _loads[list];
    if (state.loading || state.allLoaded)
        return;
    state.asked = true;
    state.loading = true;
    backgroundWork::start(_load(list), "loading more chats");
}

QCoro::Task<> ChatListScreen::_load(ChatListRef list)
{
    QPointer<ChatListScreen> alive(this);
    const ChatListOrder &order = _store->state().list(list);
    const int before = order.size();
    ChatsLoaded loaded = ChatsLoaded::Some;
    bool failed = false;
    try {
        // Sent before the wait, which holds nothing of the service (see TelegramService): an
        // answer that never comes must not keep it.
        QCoro::Task<ChatsLoaded> sent = _service->request(telegram_request::LoadChats{list, kChatListPageSize});
        loaded = co_await std::move(sent);
    } catch (...) {
        // The next scroll asks again.
        failed = true;
        qCWarning(lcChats, "More chats could not be loaded: %s", errorText(std::current_exception()).c_str());
    }
    if (!alive)
        co_return;
    LoadState &state = _loads[list];
    state.loading = false;
    state.allLoaded = state.allLoaded || loaded == ChatsLoaded::All;
    qCDebug(lcChats, "Loaded the %s list: %d chats, %d before%s", chatListName(list).c_str(),
            int(_store->state().list(list).size()), before,
            failed                ? ", the load failed"
                : state.allLoaded ? ", all there are"
                                  : "");
    // TDLib may give fewer chats than asked for; asking again fills the view. After a failure,
    // or a load that brought nothing, only the user's next scroll asks again.
    if (!failed && _store->state().list(list).size() > before)
        QTimer::singleShot(0, this, [this] { _loadMoreIfNearEnd(); });
}

bool ChatListScreen::_searching() const
{
    return _bodyStack && _bodyStack->currentWidget() == _searchPage;
}

void ChatListScreen::_searchEdited(const QString &text)
{
    const QString query = text.trimmed();
    _searchTimer->stop();
    if (query.isEmpty()) {
        const bool hadFocus = _searchView->hasFocus();
        _searchModel->setQuery(QString());
        _bodyStack->setCurrentWidget(_holder);
        if (hadFocus)
            focusList();
        _loadMoreIfNearEnd();
        return;
    }
    if (query == _searchModel->query() && _searching())
        return;
    // The loaded chats at once; TDLib's once the typing pauses.
    _searchModel->setQuery(query);
    _bodyStack->setCurrentWidget(_searchPage);
    _searchTimer->start();
}

void ChatListScreen::_leaveSearch()
{
    _search->clear();
    _searchEdited(QString());
    focusList();
}

void ChatListScreen::_openFirstResult()
{
    if (!_searching())
        return;
    const int first = _searchModel->firstChatRow();
    if (first < 0)
        return;
    _searchView->setCurrentIndex(_searchModel->index(first, 0));
    Q_EMIT chatActivated(_searchModel->chatIdAt(first));
}

QCoro::Task<> ChatListScreen::_searchKnown(QString query)
{
    QPointer<ChatListScreen> alive(this);
    // The request is made outside the co_await: a temporary that owns a string, destroyed at the
    // end of a co_await's full expression, is freed twice by the compiler. The wait holds nothing
    // of the service.
    QCoro::Task<ChatIdList> sent = _service->request(telegram_request::SearchChats{query.toStdString(), kSearchLimit});
    std::optional<ChatIdList> found;
    try {
        found = co_await std::move(sent);
    } catch (...) {
        // What was found already stays.
        qCWarning(lcChats, "Searching the chats failed: %s", errorText(std::current_exception()).c_str());
    }
    if (alive && found)
        _searchModel->setKnownResults(query, std::move(found->chatIds));
}

QCoro::Task<> ChatListScreen::_searchGlobal(QString query)
{
    QPointer<ChatListScreen> alive(this);
    QCoro::Task<ChatIdList> sent =
        _service->request(telegram_request::SearchChatsOnServer{query.toStdString(), kSearchLimit});
    std::optional<ChatIdList> found;
    try {
        found = co_await std::move(sent);
    } catch (...) {
        qCWarning(lcChats, "Searching the chats on the server failed: %s", errorText(std::current_exception()).c_str());
    }
    if (alive && found)
        _searchModel->setGlobalResults(query, std::move(found->chatIds));
}

} // namespace corvelle
