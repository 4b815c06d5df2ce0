#include "features/chats/presentation/chat_list_screen.h"

#include "core/async/background_work.h"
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
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace corvelle {

namespace {

/// Starts a download that nobody waits for; a failure only costs that photo.
QCoro::Task<> download(std::shared_ptr<TelegramService> service, FileId file)
{
    try {
        co_await service->request(telegram_request::DownloadFile{file, 1});
    } catch (...) {
        qWarning("A chat photo could not be downloaded: %s", errorText(std::current_exception()).c_str());
    }
}

/// The list's view. The mouse and the keys never select a row: they move the current row and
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
            _allLoaded = _allLoaded || loaded == ChatsLoaded::All;
            return Content(LiveList{});
        });

    QWidget *page = body();
    if (!page) {
        _service = context.read(telegramServiceProvider);
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new AppBar(QString::fromLatin1(barTitle));
        // Refresh asks TDLib again; the list stays on screen meanwhile.
        const auto refreshChats = [scope = &context.scope()] { scope->invalidate(mainChatListProvider); };
        auto *refresh = new IconButton(IconGlyph::Refresh, QStringLiteral("Refresh"));
        connect(refresh, &QAbstractButton::clicked, refresh, refreshChats);
        bar->addActionWidget(refresh);
        // The menu of what concerns the whole account, for now signing out.
        auto *more = new IconButton(IconGlyph::More, QStringLiteral("Menu"));
        auto *menu = new QMenu(more);
        menu->addAction(QString::fromUtf8(signOutText), this, &ChatListScreen::signOutRequested);
        connect(more, &QAbstractButton::clicked, more, [more, menu] {
            menu->popup(more->mapToGlobal(QPoint(more->width() - menu->sizeHint().width(), more->height())));
        });
        bar->addActionWidget(more);
        // F5 and Ctrl+R do what the button does, wherever the focus is in the window, for as
        // long as this page is shown. Holding the key down refreshes once.
        auto *refreshKeys = new QShortcut(page);
        refreshKeys->setKeys({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
        refreshKeys->setContext(Qt::WindowShortcut);
        refreshKeys->setAutoRepeat(false);
        connect(refreshKeys, &QShortcut::activated, page, refreshChats);
        layout->addWidget(bar);
        layout->addWidget(new StatusLine(
            [](BuildContext &line) { return connectionStatusText(line.watch(connectionProvider)); }));
        auto *holder = new QWidget;
        _contentHolder = new QStackedLayout(holder);
        layout->addWidget(holder, 1);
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
    // The live list stays for the screen's life; placeholders and messages go once replaced.
    if (old && old != _content && !(_view && old->isAncestorOf(_view))) {
        _contentHolder->removeWidget(old);
        old->deleteLater();
    }
    if (std::holds_alternative<LiveList>(next))
        _loadMoreIfNearEnd();
    return page;
}

QWidget *ChatListScreen::_contentFor(const Content &content)
{
    if (std::holds_alternative<std::monostate>(content))
        return new ProgressPlaceholder(QStringLiteral("Loading chats"));
    if (const auto *message = std::get_if<QString>(&content))
        return new MessagePanel(*message);
    if (_view)
        return _view->parentWidget();
    return _makeList();
}

QWidget *ChatListScreen::_makeList()
{
    auto *listPage = new QWidget;
    auto *stack = new QStackedLayout(listPage);
    // The view is set up completely before it gets its rows: some settings (the scroll mode
    // among them) lay out the whole list at once when a model is already there, which for a
    // long list costs many times what the first frame needs. Batched, the view lays out the
    // rows that the first frame shows and the rest on later turns of the event loop.
    auto *view = new ChatListView;
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(100);
    view->setItemDelegate(new ChatTileDelegate(view));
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
    view->setAccessibleName(QString::fromLatin1(barTitle));
    QPointer<ChatListScreen> screen(this);
    _model = new ChatListModel(_service->session(), ChatListRef::main(),
                               [screen](FileId file) {
                                   if (screen)
                                       screen->_requestDownload(file);
                               },
                               view);
    view->setModel(_model);
    _view = view;
    // A click opens a row, and so does Enter on the current row (activated), whatever the
    // style says about single clicks.
    const auto open = [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT chatActivated(_model->chatIdAt(index.row()));
    };
    connect(view, &QAbstractItemView::clicked, this, open);
    connect(view, &QAbstractItemView::activated, this, open);
    // A reader's Toggle selects the row: it becomes current and opens, and stays unselected.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [view, open](const QItemSelection &selected) {
        const QModelIndexList rows = selected.indexes();
        if (rows.isEmpty())
            return;
        const QPersistentModelIndex row = rows.first();
        view->selectionModel()->clearSelection();
        view->setCurrentIndex(row);
        open(row);
    });

    auto *empty = new MessagePanel(QString::fromLatin1(emptyMessage));
    stack->addWidget(view);
    stack->addWidget(empty);
    const auto showRowsOrMessage = [this, stack, view, empty] {
        stack->setCurrentWidget(_model->rowCount() > 0 ? static_cast<QWidget *>(view) : empty);
    };
    showRowsOrMessage();
    connect(_model, &QAbstractItemModel::rowsInserted, listPage, showRowsOrMessage);
    connect(_model, &QAbstractItemModel::rowsRemoved, listPage, showRowsOrMessage);
    connect(_model, &QAbstractItemModel::rowsInserted, listPage, [this] { _loadMoreIfNearEnd(); });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, listPage, [this] { _loadMoreIfNearEnd(); });
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, listPage, [this] { _loadMoreIfNearEnd(); });
    return listPage;
}

void ChatListScreen::focusList()
{
    if (_view && _view->isVisible())
        _view->setFocus(Qt::OtherFocusReason);
}

void ChatListScreen::setCurrentChat(ChatId chat)
{
    if (!_view)
        return;
    const int row = _model->rowOf(chat);
    if (row < 0)
        return;
    const QModelIndex index = _model->index(row);
    _view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    _view->scrollTo(index);
}

std::optional<ChatId> ChatListScreen::chatBeside(std::optional<ChatId> from, int step, bool unreadOnly) const
{
    if (!_view || step == 0)
        return std::nullopt;
    int row = from ? _model->rowOf(*from) : -1;
    if (row < 0)
        row = step > 0 ? -1 : _model->rowCount();
    const int direction = step > 0 ? 1 : -1;
    for (int left = std::abs(step), at = row + direction; at >= 0 && at < _model->rowCount(); at += direction) {
        const QModelIndex index = _model->index(at);
        if (unreadOnly && index.data(ChatListModel::UnreadCountRole).toLongLong() <= 0
            && !index.data(ChatListModel::MarkedAsUnreadRole).toBool())
            continue;
        if (--left == 0)
            return _model->chatIdAt(at);
    }
    return std::nullopt;
}

void ChatListScreen::_loadMoreIfNearEnd()
{
    if (!_view || _allLoaded || _loadingMore || !std::holds_alternative<LiveList>(_shown) || !_view->isVisible()
        || _view->viewport()->height() <= 0)
        return;
    const int rows = _model->rowCount();
    // The last row on show, or the end of the list when the rows do not fill the view.
    const QModelIndex lastShown = _view->indexAt(QPoint(1, _view->viewport()->height() - 1));
    const int lastRow = lastShown.isValid() ? lastShown.row() : rows - 1;
    if (lastRow < rows - loadMoreWithin)
        return;
    _loadingMore = true;
    backgroundWork::start(_loadMore(), "loading more chats");
}

QCoro::Task<> ChatListScreen::_loadMore()
{
    QPointer<ChatListScreen> alive(this);
    std::shared_ptr<TelegramService> service = _service;
    const int rowsBefore = _model->rowCount();
    ChatsLoaded loaded = ChatsLoaded::Some;
    bool failed = false;
    try {
        loaded = co_await service->request(telegram_request::LoadChats{ChatListRef::main(), chatListPageSize});
    } catch (...) {
        // The next scroll asks again.
        failed = true;
        qWarning("More chats could not be loaded: %s", errorText(std::current_exception()).c_str());
    }
    service.reset();
    if (!alive)
        co_return;
    _loadingMore = false;
    _allLoaded = _allLoaded || loaded == ChatsLoaded::All;
    // TDLib may give fewer chats than asked for; asking again fills the view. After a failure,
    // or a load that brought nothing, only the user's next scroll asks again.
    if (!failed && _model->rowCount() > rowsBefore)
        QTimer::singleShot(0, this, [this] { _loadMoreIfNearEnd(); });
}

void ChatListScreen::_requestDownload(FileId file)
{
    if (_service)
        backgroundWork::start(download(_service, file), "downloading a chat photo");
}

} // namespace corvelle
