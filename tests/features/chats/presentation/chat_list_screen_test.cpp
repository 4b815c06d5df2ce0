// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "features/chats/presentation/chat_tile_delegate.h"

#include "core/error/errors.h"
#include "core/ui/app_bar.h"
#include "core/ui/circular_progress.h"
#include "core/ui/material_color.h"
#include "core/ui/message_panel.h"
#include "core/ui/theme.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/app_harness.h"
#include "support/event_loop.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

const QColor kSecondary = toQColor(ColorScheme::appScheme().secondary);

/// A chat of the main list, for the fake's session: its title, its last message's text, if any,
/// and its unread count.
struct Chat {
    std::string title;
    std::optional<std::string> preview;
    std::int32_t unread = 0;
};

Chat chat(std::string title, std::optional<std::string> preview = std::nullopt, std::int32_t unread = 0)
{
    return Chat{std::move(title), std::move(preview), unread};
}

/// The chat list screen at "/main" over a fake service.
class ChatListScreenTest : public ::testing::Test {
protected:
    ChatListScreenTest()
        : app(AppHarness::Options{.initialRoute = QStringLiteral("/main"), .service = service})
    {
    }

    /// TDLib's answer to the pending loads, after `chats` have come into the session: each new,
    /// below those already there, in the order given.
    void load(std::vector<Chat> chats, ChatsLoaded answer = ChatsLoaded::All)
    {
        for (Chat &one : chats) {
            TelegramChatInfo info;
            info.id = ++lastId;
            info.title = std::move(one.title);
            info.unreadCount = one.unread;
            if (one.preview)
                info.lastMessage =
                    TelegramMessage{.id = 1, .chatId = info.id, .content = {ContentKind::Text, *one.preview}};
            info.positions = {ChatPosition{ChatListRef::main(), 1000000 - info.id}};
            service->apply(session_event::NewChat{std::move(info)});
        }
        service->answerAll<telegram_request::LoadChats>(answer);
        app.settle();
    }

    std::size_t loads() const { return service->requestsOf<telegram_request::LoadChats>().size(); }

    QListView *list() { return app.find<QListView>(); }

    /// The colour of the row's bottom pixel line, in the middle of the row.
    QColor bottomLine(int row)
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        return list()->viewport()->grab().toImage().pixelColor(rect.center().x(), rect.bottom());
    }

    /// Makes the window the active one, so that key presses reach its focus widget.
    void activate()
    {
        QApplication::setActiveWindow(app.window.get());
        app.settle();
    }

    QAbstractButton *refreshButton() { return app.find<QAbstractButton>(QStringLiteral("Refresh")); }
    QAbstractButton *menuButton() { return app.find<QAbstractButton>(QStringLiteral("Menu")); }

    int currentRow() { return list()->currentIndex().row(); }

    QRect rowRect(int row) { return list()->visualRect(list()->model()->index(row, 0)); }

    /// Whether the row is drawn as the focused one: the focus ring's left edge, two pixels wide,
    /// lies two pixels inside the row.
    bool drawnFocused(int row)
    {
        const QImage image = list()->viewport()->grab().toImage();
        const QRect rect = rowRect(row);
        return image.pixelColor(rect.left() + 2, rect.center().y()) == kSecondary
            && image.pixelColor(rect.left() + 3, rect.center().y()) == kSecondary;
    }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    AppHarness app;
    ChatId lastId = 0;
};

std::vector<Chat> numberedChats(int count)
{
    std::vector<Chat> chats;
    for (int i = 0; i < count; ++i)
        chats.push_back(chat("Chat " + std::to_string(i), "Message " + std::to_string(i)));
    return chats;
}

const QColor kDivider = toQColor(ColorScheme::appScheme().outlineVariant);
const QColor kPrimary = toQColor(ColorScheme::appScheme().primary);

TEST_F(ChatListScreenTest, ShowsTheProgressPlaceholderUntilTheFirstLoadEnds)
{
    EXPECT_NE(app.find<ProgressPlaceholder>(), nullptr);
    ASSERT_EQ(loads(), 1u);
    EXPECT_EQ(service->requestsOf<telegram_request::LoadChats>()[0].list, ChatListRef::main());
    ASSERT_NE(app.find<AppBar>(), nullptr);
    EXPECT_EQ(app.find<AppBar>()->title(), "Chats");
    EXPECT_NE(app.find<QAbstractButton>(QStringLiteral("Refresh")), nullptr);
    EXPECT_TRUE(app.find<QAbstractButton>(QStringLiteral("Refresh"))->toolTip().isEmpty());
}

TEST_F(ChatListScreenTest, AnEmptyListShowsTheMessage)
{
    load({});
    ASSERT_NE(app.find<MessagePanel>(), nullptr);
    EXPECT_EQ(app.find<MessagePanel>()->text(),
              "No chats yet. Once you have real Telegram credentials configured and are logged in, they show up here.");
    EXPECT_TRUE(list() == nullptr || !list()->isVisible());
}

TEST_F(ChatListScreenTest, DividersLieOnlyBetweenRows)
{
    load({chat("First")});
    ASSERT_NE(list(), nullptr);
    EXPECT_NE(bottomLine(0), kDivider) << "no divider under a single row";

    load({chat("Second"), chat("Third")});
    EXPECT_EQ(bottomLine(0), kDivider);
    EXPECT_EQ(bottomLine(1), kDivider);
    EXPECT_NE(bottomLine(2), kDivider) << "none under the last row";
    app.saveScreenshot(QStringLiteral("chat-list"));
}

TEST_F(ChatListScreenTest, RowsShowTitlePreviewAndBadge)
{
    const std::string longPreview(400, 'w');
    load({chat("No preview"), chat("Long preview", longPreview), chat("Empty preview", ""), chat("One unread", "hi", 1),
          chat("Many unread", "hi", 1500),
          chat(std::string("A title long enough to need a second line in a window of this width, ")
               + "and then some more")});
    QListView *view = list();
    ASSERT_NE(view, nullptr);
    auto rect = [&](int row) { return view->visualRect(view->model()->index(row, 0)); };
    const QImage image = view->viewport()->grab().toImage();

    EXPECT_EQ(rect(1).height(), 72) << "the preview stays on one line";
    EXPECT_EQ(rect(0).height(), 72) << "a chat without preview is as high as the others";
    EXPECT_EQ(rect(2).height(), 72) << "an empty preview still takes its line";
    const ChatTileDelegate::Geometry longTitle = ChatTileDelegate::geometry(rect(5), view->model()->index(5, 0));
    EXPECT_EQ(longTitle.title.height(), typeLineHeight(TypeRole::BodyLarge)) << "a long title keeps to one line";
    EXPECT_TRUE(longTitle.shownTitle.endsWith(QChar(0x2026)));
    EXPECT_EQ(rect(5).height(), 72) << "and its row is as high as the others";

    // The long preview is cut within the text column: nothing is painted in the row's right inset.
    const QColor background = image.pixelColor(rect(1).right() - 2, rect(1).top() + 2);
    for (int y = rect(1).top(); y < rect(1).bottom(); ++y)
        ASSERT_EQ(image.pixelColor(rect(1).right() - 8, y), background) << "y " << y;

    // Badges: a 20-pixel circle centred 26 pixels from the right edge on the preview's line,
    // only from 1 unread up.
    auto badgePixel = [&](int row, int dy) {
        const QModelIndex index = view->model()->index(row, 0);
        const QRectF line = ChatTileDelegate::geometry(rect(row), index).preview;
        const int centreY = line.isEmpty() ? rect(row).center().y() : qRound(line.center().y());
        return image.pixelColor(rect(row).right() + 1 - 26, centreY + dy);
    };
    EXPECT_NE(badgePixel(0, 8), kPrimary) << "no badge for 0 unread";
    EXPECT_EQ(badgePixel(3, 8), kPrimary);
    EXPECT_EQ(badgePixel(4, 8), kPrimary);
    EXPECT_NE(badgePixel(4, 12), kPrimary) << "the circle keeps its radius of 10 for 1500";
    EXPECT_EQ(view->model()->index(4, 0).data(ChatListModel::UnreadCountRole).value<qint64>(), 1500);
    app.saveScreenshot(QStringLiteral("chat-list-rows"));
}

TEST_F(ChatListScreenTest, RefreshAsksTdlibAgainAndKeepsTheListMeanwhile)
{
    load({chat("Old")});
    QPointer<QListView> view = list();
    app.click(QStringLiteral("Refresh"));
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(service->pendingOf<telegram_request::LoadChats>(), 1u);
    ASSERT_EQ(list(), view.data()) << "the list stays on screen";
    EXPECT_TRUE(view->isVisible());
    load({chat("New"), chat("Newer")});
    EXPECT_EQ(list(), view.data()) << "one view for the screen's life";
    EXPECT_EQ(list()->model()->rowCount(), 3);
}

TEST_F(ChatListScreenTest, RefreshKeepsAnOldErrorUntilTheNewResultArrives)
{
    service->failAll<telegram_request::LoadChats>(
        std::make_exception_ptr(StateError("TdlibBridge.initialize() must be called first.")));
    app.settle();
    const QString error =
        QStringLiteral("Could not load chats: Bad state: TdlibBridge.initialize() must be called first.");
    ASSERT_NE(app.find<MessagePanel>(), nullptr);
    EXPECT_EQ(app.find<MessagePanel>()->text(), error);
    app.click(QStringLiteral("Refresh"));
    EXPECT_EQ(app.find<MessagePanel>()->text(), error);
    load({chat("Back")});
    EXPECT_EQ(app.find<MessagePanel>(), nullptr);
    EXPECT_EQ(list()->model()->rowCount(), 1);
}

TEST_F(ChatListScreenTest, AnOutsideFailureShowsThePlaceholderWhileRetriesRun)
{
    for (int attempt = 0; attempt <= 10; ++attempt) {
        service->failAll<telegram_request::LoadChats>(std::make_exception_ptr(TdlibException(500, "Internal")));
        app.settle();
        if (attempt < 10) {
            EXPECT_NE(app.find<ProgressPlaceholder>(), nullptr) << "attempt " << attempt;
            app.clock.advance(std::chrono::milliseconds(6400));
            app.settle();
        }
    }
    EXPECT_EQ(loads(), 11u);
    ASSERT_NE(app.find<MessagePanel>(), nullptr) << (app.find<ProgressPlaceholder>() ? "placeholder" : "?");
    EXPECT_EQ(app.find<MessagePanel>()->text(), "Could not load chats: TdlibException(500, Internal)");
}

TEST_F(ChatListScreenTest, AnErrorThatTdlibSaysNotToShowIsNotShown)
{
    // However often the load is retried and fails with a 406...
    for (int attempt = 0; attempt <= 10 && service->pendingOf<telegram_request::LoadChats>() > 0; ++attempt) {
        service->failAll<telegram_request::LoadChats>(
            std::make_exception_ptr(TdlibException(406, "Internal", TelegramRejection::NotToBeShown)));
        app.settle();
        app.clock.advance(std::chrono::milliseconds(6400));
        app.settle();
    }
    // ...and whatever became of it, its words never reach the screen.
    EXPECT_EQ(app.find<ProgressPlaceholder>(), nullptr);
    const QStringList texts = app.visibleTexts();
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return text.contains("Could not") || text.contains("Internal");
    })) << texts.join(" | ").toStdString();
}

TEST_F(ChatListScreenTest, AClickOrEnterOnARowOpensItsChat)
{
    load({chat("A"), chat("B")});
    QListView *view = list();
    auto *screen = app.find<ChatListScreen>();
    ASSERT_NE(screen, nullptr);
    // The shell stays out of it: each opening is only reported here.
    QObject::disconnect(screen, &ChatListScreen::chatActivated, nullptr, nullptr);
    QSignalSpy opened(screen, &ChatListScreen::chatActivated);
    const auto idAt = [&](int row) {
        return view->model()->index(row, 0).data(ChatListModel::ChatIdRole).value<qint64>();
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    app.settle();
    ASSERT_GE(opened.size(), 1);
    EXPECT_EQ(opened.last().at(0).value<ChatId>(), idAt(1));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened.last().at(0).value<ChatId>(), idAt(0));
    EXPECT_FALSE(view->selectionModel() && view->selectionModel()->hasSelection()) << "opening selects nothing";
    EXPECT_EQ(loads(), 1u);
}

TEST_F(ChatListScreenTest, AScreenReadersToggleOnARowOpensItsChatAndLeavesTheRowCurrentNotSelected)
{
    // Toggle is the one action Qt gives a list item on the accessibility bus.
    load({chat("A"), chat("B")});
    QListView *view = list();
    std::vector<ChatId> opened;
    // The shell stays out of it: the opening is only reported here.
    QObject::disconnect(app.find<ChatListScreen>(), &ChatListScreen::chatActivated, nullptr, nullptr);
    QObject::connect(app.find<ChatListScreen>(), &ChatListScreen::chatActivated,
                     [&](ChatId chat) { opened.push_back(chat); });
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(view)->child(1);
    ASSERT_TRUE(row && row->actionInterface());
    ASSERT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    app.settle();
    EXPECT_EQ(opened, std::vector<ChatId>{2}) << "B's chat, the second row";
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_FALSE(view->selectionModel()->hasSelection());
}

TEST_F(ChatListScreenTest, TheKeyboardMovesTheFocusedRowThroughTheListAndKeepsItInView)
{
    constexpr int count = 60;
    load(numberedChats(count));
    activate();
    ASSERT_NE(refreshButton(), nullptr);
    refreshButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refreshButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), menuButton()) << "Tab goes from Refresh to the menu";
    QTest::keyClick(menuButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), app.find<QLineEdit>(QStringLiteral("Search chats")))
        << "and from the bar's last button to the search field";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list()) << "and on into the list";
    EXPECT_EQ(currentRow(), 0) << "the first row is current on the first focus";
    EXPECT_TRUE(drawnFocused(0));
    EXPECT_FALSE(list()->selectionModel()->hasSelection());

    // Every row is 72 pixels high (a title and a preview). Page Up and Down move by one row
    // fewer than the viewport holds whole, so that the row left behind stays in sight.
    ASSERT_EQ(rowRect(0).height(), 72);
    const int page = list()->viewport()->height() / 72 - 1;
    ASSERT_GE(page, 3);
    const struct {
        Qt::Key key;
        int row;
    } steps[] = {
        {Qt::Key_Down, 1},
        {Qt::Key_Down, 2},
        {Qt::Key_Up, 1},
        {Qt::Key_PageDown, 1 + page},
        {Qt::Key_PageDown, 1 + 2 * page},
        {Qt::Key_PageUp, 1 + page},
        {Qt::Key_End, count - 1},
        {Qt::Key_Down, count - 1},
        {Qt::Key_Up, count - 2},
        {Qt::Key_Home, 0},
        {Qt::Key_Up, 0},
        {Qt::Key_PageDown, page},
    };
    int previous = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(::testing::Message()
                     << "key " << QKeySequence(step.key).toString().toStdString() << " from row " << previous);
        QTest::keyClick(list(), step.key);
        app.settle();
        EXPECT_EQ(currentRow(), step.row);
        EXPECT_TRUE(list()->viewport()->rect().contains(rowRect(step.row))) << "the row is wholly in view";
        EXPECT_TRUE(drawnFocused(step.row));
        if (previous != step.row) {
            EXPECT_FALSE(drawnFocused(previous)) << "only the current row is marked";
        }
        previous = step.row;
    }
    EXPECT_FALSE(list()->selectionModel()->hasSelection()) << "rows stay unselectable";
    app.saveScreenshot(QStringLiteral("chat-list-focused-row"));

    // Tab leaves the list for the refresh button (the only other stop): the row is no longer
    // marked, and Space on the button refreshes.
    QTest::keyClick(list(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), refreshButton());
    EXPECT_FALSE(drawnFocused(previous));
    QTest::keyClick(refreshButton(), Qt::Key_Space);
    app.settle();
    EXPECT_EQ(loads(), 2u);
}

TEST_F(ChatListScreenTest, F5AndCtrlRRefreshAsTheButtonDoesWhereverTheFocusIs)
{
    load({chat("A"), chat("B")});
    activate();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool onList;
    } presses[] = {
        {Qt::Key_F5, Qt::NoModifier, true},
        {Qt::Key_R, Qt::ControlModifier, true},
        {Qt::Key_F5, Qt::NoModifier, false},
        {Qt::Key_R, Qt::ControlModifier, false},
    };
    std::size_t calls = 1;
    for (const auto &press : presses) {
        SCOPED_TRACE(::testing::Message() << QKeySequence(press.key | press.modifiers).toString().toStdString()
                                          << (press.onList ? " on the list" : " on the refresh button"));
        QWidget *target = press.onList ? static_cast<QWidget *>(list()) : refreshButton();
        target->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, press.key, press.modifiers);
        app.settle();
        EXPECT_EQ(loads(), ++calls);
        load({});
    }
    // Plain R is not a refresh.
    QTest::keyClick(list(), Qt::Key_R);
    app.settle();
    EXPECT_EQ(loads(), calls);
}

TEST_F(ChatListScreenTest, ARefreshedListKeepsTheFocusAndTheCurrentRow)
{
    load(numberedChats(5));
    activate();
    list()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_EQ(currentRow(), 3);

    QTest::keyClick(list(), Qt::Key_F5);
    app.settle();
    load({});
    EXPECT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(currentRow(), 3);
    EXPECT_TRUE(drawnFocused(3));
}

TEST_F(ChatListScreenTest, RowsFollowTheSessionWithoutRefresh)
{
    load(numberedChats(5));
    activate();
    list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_EQ(currentRow(), 2);
    const ChatId current = static_cast<ChatId>(list()->currentIndex().data(ChatListModel::ChatIdRole).value<qint64>());

    // A new message moves the last chat to the top, with its preview and badge.
    TelegramMessage message{.id = 7, .chatId = 5, .date = 1700000000, .content = {ContentKind::Text, "Fresh"}};
    service->apply(session_event::ChatLastMessage{5, message, {ChatPosition{ChatListRef::main(), 2000000}}});
    service->apply(session_event::ChatReadInbox{5, 0, 3});
    app.settle();
    const QModelIndex top = list()->model()->index(0, 0);
    EXPECT_EQ(top.data(Qt::DisplayRole).toString(), "Chat 4");
    EXPECT_EQ(top.data(ChatListModel::PreviewRole).toString(), "Fresh");
    EXPECT_EQ(top.data(ChatListModel::UnreadCountRole).value<qint64>(), 3);
    EXPECT_EQ(top.data(Qt::AccessibleTextRole).toString(), "Chat 4, Fresh, 3 unread");
    EXPECT_EQ(list()->currentIndex().data(ChatListModel::ChatIdRole).value<qint64>(), current)
        << "the current row stays on its chat";
    EXPECT_EQ(currentRow(), 3);
    EXPECT_EQ(QApplication::focusWidget(), list());

    // An order of 0 takes a chat out of the list.
    service->apply(session_event::ChatPositionChanged{1, ChatPosition{ChatListRef::main(), 0}});
    app.settle();
    EXPECT_EQ(list()->model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_NE(list()->model()->index(row, 0).data(Qt::DisplayRole).toString(), "Chat 0");
}

TEST_F(ChatListScreenTest, ScrollingNearTheEndLoadsMoreUntilTdlibHasNoMore)
{
    load(numberedChats(50), ChatsLoaded::Some);
    ASSERT_EQ(loads(), 1u) << "a screenful is there";
    list()->scrollToBottom();
    app.settle();
    ASSERT_EQ(loads(), 2u) << "near the end, more are asked for";
    EXPECT_EQ(service->pendingOf<telegram_request::LoadChats>(), 1u);
    list()->scrollToTop();
    list()->scrollToBottom();
    app.settle();
    EXPECT_EQ(loads(), 2u) << "one load at a time";
    load(numberedChats(30), ChatsLoaded::Some);
    list()->scrollToBottom();
    app.settle();
    ASSERT_EQ(loads(), 3u);
    load({}, ChatsLoaded::All);
    list()->scrollToTop();
    list()->scrollToBottom();
    app.settle();
    EXPECT_EQ(loads(), 3u) << "TDLib has no more";
    EXPECT_EQ(list()->model()->rowCount(), 80);
}

/// A chat known to the session in `list` at `order` (none: in no list).
void addChat(FakeTelegramService &service, ChatId id, std::string title, std::vector<ChatPosition> positions)
{
    TelegramChatInfo info;
    info.id = id;
    info.title = std::move(title);
    info.positions = std::move(positions);
    service.apply(session_event::NewChat{std::move(info)});
}

TEST_F(ChatListScreenTest, FoldersAreTabsEachWithItsOwnListLoadedWhenFirstShown)
{
    load({chat("A"), chat("B")});
    activate();
    EXPECT_EQ(app.find<QTabBar>(), nullptr) << "no tabs without folders";
    QListView *mainList = list();
    mainList->setFocus(Qt::TabFocusReason);
    mainList->setCurrentIndex(mainList->model()->index(1, 0));

    service->apply(session_event::ChatFolders{{ChatFolder{3, "Work"}, ChatFolder{5, "Family"}}, 0});
    app.settle();
    QTabBar *tabs = app.find<QTabBar>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "All chats");
    EXPECT_EQ(tabs->tabText(1), "Work");
    EXPECT_EQ(tabs->tabText(2), "Family");
    // A reader meets a tab list of page tabs.
    QAccessibleInterface *tabList = QAccessible::queryAccessibleInterface(tabs);
    ASSERT_NE(tabList, nullptr);
    EXPECT_EQ(tabList->role(), QAccessible::PageTabList);
    ASSERT_GE(tabList->childCount(), 3); // the scroll buttons come after the tabs
    EXPECT_EQ(tabList->child(0)->role(), QAccessible::PageTab);
    EXPECT_EQ(tabList->child(1)->role(), QAccessible::PageTab);
    EXPECT_EQ(tabList->child(1)->text(QAccessible::Name), "Work");

    // Ctrl+2 shows the first folder, whose chats are asked for then, and only then.
    EXPECT_EQ(loads(), 1u);
    QTest::keyClick(mainList, Qt::Key_2, Qt::ControlModifier);
    app.settle();
    EXPECT_EQ(tabs->currentIndex(), 1);
    ASSERT_EQ(loads(), 2u);
    EXPECT_EQ(service->requestsOf<telegram_request::LoadChats>()[1].list, ChatListRef::folder(3));
    addChat(*service, 50, "Boss", {ChatPosition{ChatListRef::folder(3), 10}});
    addChat(*service, 51, "Team", {ChatPosition{ChatListRef::folder(3), 20}, ChatPosition{ChatListRef::main(), 5}});
    service->answerAll<telegram_request::LoadChats>(ChatsLoaded::All);
    app.settle();
    QListView *folderList = list();
    ASSERT_NE(folderList, mainList) << "a list of its own";
    EXPECT_EQ(QApplication::focusWidget(), folderList) << "the focus went along from the list";
    ASSERT_EQ(folderList->model()->rowCount(), 2);
    EXPECT_EQ(folderList->model()->index(0, 0).data().toString(), "Team");
    EXPECT_EQ(folderList->model()->index(1, 0).data().toString(), "Boss");
    EXPECT_EQ(mainList->model()->rowCount(), 3) << "Team is in the main list too; Boss only in the folder";

    // The arrow keys on the tab bar move between the tabs; Ctrl+1 is the whole list again,
    // with its current row where it was.
    tabs->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tabs, Qt::Key_Right);
    app.settle();
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(service->requestsOf<telegram_request::LoadChats>().back().list, ChatListRef::folder(5));
    QTest::keyClick(tabs, Qt::Key_1, Qt::ControlModifier);
    app.settle();
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(list(), mainList);
    EXPECT_EQ(mainList->currentIndex().data().toString(), "B");
    QTest::keyClick(tabs, Qt::Key_9, Qt::ControlModifier); // no ninth tab
    app.settle();
    EXPECT_EQ(tabs->currentIndex(), 0);

    // A folder that goes takes its tab along; with none left, the tabs go.
    tabs->setCurrentIndex(2);
    service->apply(session_event::ChatFolders{{ChatFolder{3, "Work"}}, 0});
    app.settle();
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0) << "the whole list in place of the folder that went";
    EXPECT_EQ(list(), mainList);
    service->apply(session_event::ChatFolders{{}, 0});
    app.settle();
    EXPECT_EQ(app.find<QTabBar>(), nullptr);
}

TEST_F(ChatListScreenTest, ChatsThatComeWhileTheFirstLoadWaitsShowAndStayWhateverBecomesOfIt)
{
    // TDLib gives the chats it holds at once and keeps the load until Telegram answers.
    EXPECT_NE(app.find<ProgressPlaceholder>(), nullptr);
    addChat(*service, 7, "Held", {ChatPosition{ChatListRef::main(), 10}});
    app.settle();
    ASSERT_NE(list(), nullptr) << "the chats show while the load waits";
    EXPECT_EQ(list()->model()->index(0, 0).data().toString(), "Held");
    EXPECT_EQ(service->pendingOf<telegram_request::LoadChats>(), 1u);

    // Failing for good, the load leaves them on show.
    for (int attempt = 0; attempt <= 10; ++attempt) {
        service->failAll<telegram_request::LoadChats>(std::make_exception_ptr(TdlibException(500, "Internal")));
        app.settle();
        app.clock.advance(std::chrono::milliseconds(6400));
        app.settle();
    }
    EXPECT_EQ(loads(), 11u);
    EXPECT_EQ(app.find<MessagePanel>(), nullptr);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->model()->index(0, 0).data().toString(), "Held");
}

TEST_F(ChatListScreenTest, TheWholeListsTabStandsWhereTheUserPlacedItAmongTheFolders)
{
    load({chat("A")});
    activate();
    const std::vector<ChatFolder> folders{ChatFolder{3, "Work"}, ChatFolder{5, "Family"}};
    const struct {
        std::int32_t position;
        QStringList tabs;
    } cases[] = {
        {0, {"All chats", "Work", "Family"}},  {1, {"Work", "All chats", "Family"}},
        {2, {"Work", "Family", "All chats"}},  {7, {"Work", "Family", "All chats"}}, // beyond the folders: last
        {-1, {"All chats", "Work", "Family"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        service->apply(session_event::ChatFolders{folders, c.position});
        app.settle();
        QTabBar *tabs = app.find<QTabBar>();
        ASSERT_NE(tabs, nullptr);
        QStringList shown;
        for (int tab = 0; tab < tabs->count(); ++tab)
            shown << tabs->tabText(tab);
        EXPECT_EQ(shown, c.tabs);
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "All chats") << "the whole list stays chosen";
    }
    // Ctrl+ the tab's place chooses it: Ctrl+2 is the whole list in the second place.
    service->apply(session_event::ChatFolders{folders, 1});
    app.settle();
    QTabBar *tabs = app.find<QTabBar>();
    QTest::keyClick(list(), Qt::Key_1, Qt::ControlModifier);
    app.settle();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Work");
    EXPECT_EQ(service->requestsOf<telegram_request::LoadChats>().back().list, ChatListRef::folder(3));
    QTest::keyClick(tabs, Qt::Key_2, Qt::ControlModifier);
    app.settle();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "All chats");
    EXPECT_EQ(list()->model()->index(0, 0).data().toString(), "A");
}

TEST_F(ChatListScreenTest, TheArchiveRowOpensTheArchiveAndBackLeadsToIt)
{
    load({chat("A"), chat("B")});
    activate();
    QListView *mainList = list();
    EXPECT_EQ(mainList->model()->rowCount(), 2) << "no archive row while the archive is empty";

    addChat(*service, 70, "Old group", {ChatPosition{ChatListRef::archive(), 10}});
    service->apply(session_event::UnreadChats{ChatListRef::archive(), UnreadChatCount{1, 1, 0, 0, 0}});
    app.settle();
    ASSERT_EQ(mainList->model()->rowCount(), 3);
    const QModelIndex archiveRow = mainList->model()->index(0, 0);
    EXPECT_EQ(archiveRow.data().toString(), "Archived chats");
    EXPECT_EQ(archiveRow.data(ChatListModel::UnreadCountRole).value<qint64>(), 1);
    EXPECT_EQ(archiveRow.data(ChatListModel::PreviewRole).toString(), "Old group");

    // Enter on the row shows the archive in place of the list, under its own bar.
    auto *screen = app.find<ChatListScreen>();
    QObject::disconnect(screen, &ChatListScreen::chatActivated, nullptr, nullptr);
    QSignalSpy opened(screen, &ChatListScreen::chatActivated);
    mainList->setFocus(Qt::TabFocusReason);
    mainList->setCurrentIndex(archiveRow);
    QTest::keyClick(mainList, Qt::Key_Return);
    app.settle();
    EXPECT_TRUE(opened.isEmpty()) << "no chat opens";
    EXPECT_EQ(screen->shownList(), ChatListRef::archive());
    ASSERT_NE(app.find<AppBar>(), nullptr);
    EXPECT_EQ(app.find<AppBar>()->title(), "Archived chats");
    EXPECT_EQ(app.find<QAbstractButton>(QStringLiteral("Refresh")), nullptr);
    EXPECT_EQ(service->requestsOf<telegram_request::LoadChats>().back().list, ChatListRef::archive());
    QListView *archive = list();
    ASSERT_NE(archive, mainList);
    EXPECT_EQ(QApplication::focusWidget(), archive);
    ASSERT_EQ(archive->model()->rowCount(), 1);
    EXPECT_EQ(archive->model()->index(0, 0).data().toString(), "Old group");
    archive->setCurrentIndex(archive->model()->index(0, 0));
    QTest::keyClick(archive, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last().at(0).value<ChatId>(), 70);

    // Esc goes back, the archive's row current again; so does the bar's back arrow.
    QTest::keyClick(archive, Qt::Key_Escape);
    app.settle();
    EXPECT_EQ(screen->shownList(), ChatListRef::main());
    EXPECT_EQ(list(), mainList);
    EXPECT_EQ(app.find<AppBar>()->title(), "Chats");
    EXPECT_EQ(QApplication::focusWidget(), mainList);
    EXPECT_EQ(mainList->currentIndex().row(), 0);
    QTest::keyClick(mainList, Qt::Key_Return);
    app.settle();
    ASSERT_EQ(screen->shownList(), ChatListRef::archive());
    app.click(QStringLiteral("Back"));
    EXPECT_EQ(screen->shownList(), ChatListRef::main());
    EXPECT_EQ(mainList->currentIndex().row(), 0);
    // A reader's Toggle on the row opens the archive too.
    QAccessibleInterface *readerRow = QAccessible::queryAccessibleInterface(mainList)->child(0);
    ASSERT_TRUE(readerRow && readerRow->actionInterface());
    EXPECT_EQ(readerRow->text(QAccessible::Name), "Archived chats, 1 unread");
    readerRow->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    app.settle();
    EXPECT_EQ(screen->shownList(), ChatListRef::archive());
    EXPECT_TRUE(opened.size() == 1) << "no chat opens";
    QTest::keyClick(list(), Qt::Key_Escape);
    app.settle();
    ASSERT_EQ(screen->shownList(), ChatListRef::main());

    // The row goes with the archive's last chat, unless TDLib still counts some there.
    service->apply(session_event::ChatPositionChanged{70, ChatPosition{ChatListRef::archive(), 0}});
    app.settle();
    EXPECT_EQ(mainList->model()->index(0, 0).data().toString(), "Archived chats") << "TDLib counts one";
    service->apply(session_event::UnreadChats{ChatListRef::archive(), UnreadChatCount{}});
    app.settle();
    EXPECT_EQ(mainList->model()->rowCount(), 2);
    EXPECT_EQ(mainList->model()->index(0, 0).data().toString(), "A");
}

/// The titles of the rows of the list on show.
QStringList shownTitles(QListView *view)
{
    QStringList titles;
    for (int row = 0; view && row < view->model()->rowCount(); ++row)
        titles << view->model()->index(row, 0).data().toString();
    return titles;
}

TEST_F(ChatListScreenTest, SearchShowsLoadedMatchesAtOnceAndTdlibsAfterAPause)
{
    load({chat("Ann"), chat("Bob"), chat("Dana")}); // ids 1, 2, 3
    addChat(*service, 70, "Anna archived", {ChatPosition{ChatListRef::archive(), 10}});
    addChat(*service, 80, "Annex public", {}); // known to TDLib, in no list
    activate();
    auto *screen = app.find<ChatListScreen>();
    QObject::disconnect(screen, &ChatListScreen::chatActivated, nullptr, nullptr);
    QSignalSpy opened(screen, &ChatListScreen::chatActivated);
    QListView *mainList = list();

    // Ctrl+K (or Ctrl+F) from the list reaches the field.
    mainList->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mainList, Qt::Key_K, Qt::ControlModifier);
    auto *field = app.find<QLineEdit>(QStringLiteral("Search chats"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "Search");
    ASSERT_EQ(QApplication::focusWidget(), field);

    QTest::keyClicks(field, QStringLiteral("AN"));
    app.settle();
    QListView *results = list();
    ASSERT_NE(results, mainList);
    EXPECT_EQ(results->accessibleName(), "Search results");
    EXPECT_EQ(shownTitles(results), (QStringList{"Ann", "Dana", "Anna archived"})) << "loaded titles, any case";
    EXPECT_EQ(service->pendingOf<telegram_request::SearchChats>(), 0u) << "TDLib is asked only after a pause";
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SearchPublicChats>() == 1; }));
    ASSERT_EQ(service->requestsOf<telegram_request::SearchChats>().size(), 1u) << "once for the two keys";
    EXPECT_EQ(service->requestsOf<telegram_request::SearchChats>()[0].query, "AN");
    EXPECT_EQ(service->requestsOf<telegram_request::SearchChatsOnServer>().size(), 1u);
    EXPECT_EQ(service->requestsOf<telegram_request::SearchPublicChats>()[0].query, "AN");
    EXPECT_EQ(service->requestsOf<telegram_request::SearchPublicChat>().size(), 0u) << "\"AN\" is no username";

    // The user's own chats that TDLib finds join, each chat once, with no heading; the public
    // chats come under it, but not those shown already.
    service->answerAll<telegram_request::SearchChats>(ChatIdList{2, {1, 80}});
    app.settle();
    EXPECT_EQ(shownTitles(results), (QStringList{"Ann", "Dana", "Anna archived", "Annex public"}));
    service->answerAll<telegram_request::SearchChatsOnServer>(ChatIdList{2, {3, 80}});
    service->answerAll<telegram_request::SearchPublicChats>(ChatIdList{1, {80}});
    app.settle();
    EXPECT_EQ(shownTitles(results), (QStringList{"Ann", "Dana", "Anna archived", "Annex public"}))
        << "each shown already: no heading";
    // TDLib introduces a chat before any answer names it.
    addChat(*service, 81, "Anime club", {});

    // An answer for an older query is dropped; a failure keeps what is there.
    QTest::keyClick(field, Qt::Key_N);
    app.settle();
    EXPECT_EQ(shownTitles(results), (QStringList{"Ann", "Anna archived"}));
    ASSERT_TRUE(runUntil([&] { return service->requestsOf<telegram_request::SearchChats>().size() == 2; }));
    QTest::keyClick(field, Qt::Key_E);
    app.settle();
    service->failAll<telegram_request::SearchChats>(std::make_exception_ptr(TdlibException(500, "Internal")));
    service->answerAll<telegram_request::SearchChatsOnServer>(ChatIdList{1, {81}});
    service->answerAll<telegram_request::SearchPublicChats>(ChatIdList{1, {81}});
    app.settle();
    EXPECT_EQ(shownTitles(results), (QStringList{"No chats found"}))
        << "nothing loaded matches \"ANNE\"; the \"ANN\" answers are stale";
    ASSERT_TRUE(runUntil([&] { return service->requestsOf<telegram_request::SearchChats>().size() == 3; }));
    service->failAll<telegram_request::SearchChats>(std::make_exception_ptr(TdlibException(500, "Internal")));
    service->failAll<telegram_request::SearchChatsOnServer>(std::make_exception_ptr(TdlibException(500, "Internal")));
    service->answerAll<telegram_request::SearchPublicChats>(ChatIdList{2, {80, 81}});
    app.settle();
    EXPECT_EQ(shownTitles(results), (QStringList{"Global results", "Annex public", "Anime club"}));
    EXPECT_FALSE(results->model()->flags(results->model()->index(0, 0)) & Qt::ItemIsSelectable)
        << "the heading opens nothing";

    // Enter opens the first chat; Down goes into the results; Esc clears and goes back.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last().at(0).value<ChatId>(), 80);
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), results);
    EXPECT_EQ(results->currentIndex().row(), 1);
    QTest::keyClick(results, Qt::Key_Down);
    QTest::keyClick(results, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().at(0).value<ChatId>(), 81);
    QTest::keyClick(results, Qt::Key_Escape);
    app.settle();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(list(), mainList);
    EXPECT_EQ(QApplication::focusWidget(), mainList);

    // Esc in the field does the same.
    field->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(field, QStringLiteral("bo"));
    app.settle();
    EXPECT_EQ(shownTitles(list()), (QStringList{"Bob"}));
    QTest::keyClick(field, Qt::Key_Escape);
    app.settle();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), mainList);
    EXPECT_EQ(loads(), 1u) << "searching loads no list";
}

TEST_F(ChatListScreenTest, AUsernameFindsItsPublicChatFirstAmongTheGlobalResults)
{
    load({chat("Ann")});
    addChat(*service, 80, "Rust News", {});
    addChat(*service, 81, "Rust Lovers", {});
    activate();
    auto *field = app.find<QLineEdit>(QStringLiteral("Search chats"));
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(field, QStringLiteral("@rust_news"));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SearchPublicChat>() == 1; }));
    EXPECT_EQ(service->requestsOf<telegram_request::SearchPublicChat>()[0].username, "rust_news");
    EXPECT_EQ(service->requestsOf<telegram_request::SearchPublicChats>()[0].query, "rust_news") << "without the @";

    service->answerAll<telegram_request::SearchChats>(ChatIdList{});
    service->answerAll<telegram_request::SearchChatsOnServer>(ChatIdList{});
    service->answerAll<telegram_request::SearchPublicChats>(ChatIdList{2, {81, 80}});
    app.settle();
    EXPECT_EQ(shownTitles(list()), (QStringList{"Global results", "Rust Lovers", "Rust News"}));
    service->answerAll<telegram_request::SearchPublicChat>(ChatIdList{1, {80}});
    app.settle();
    EXPECT_EQ(shownTitles(list()), (QStringList{"Global results", "Rust News", "Rust Lovers"}))
        << "the exact match first";

    // No chat with that username (what the bridge makes of TDLib's refusal): the rest stays.
    QTest::keyClick(field, Qt::Key_S);
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SearchPublicChat>() == 1; }));
    service->answerAll<telegram_request::SearchPublicChats>(ChatIdList{1, {80}});
    service->answerAll<telegram_request::SearchPublicChat>(ChatIdList{});
    app.settle();
    EXPECT_EQ(shownTitles(list()), (QStringList{"Global results", "Rust News"}));
}

/// A text message of `chat` found by a search.
TelegramMessage foundMessage(ChatId chat, MessageId id, std::string text)
{
    return TelegramMessage{
        .id = id, .chatId = chat, .date = 1700000000, .content = {ContentKind::Text, std::move(text)}};
}

TEST_F(ChatListScreenTest, SearchFindsMessagesUnderTheChatsAPageAtATimeAndOpensOneAtItsMessage)
{
    load(numberedChats(3)); // ids 1 to 3
    activate();
    auto *screen = app.find<ChatListScreen>();
    QSignalSpy opened(screen, &ChatListScreen::messageActivated);
    auto *field = app.find<QLineEdit>(QStringLiteral("Search chats"));
    field->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(field, QStringLiteral("lunch"));
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SearchMessages>() == 1; }));
    const auto asked = [&] { return service->requestsOf<telegram_request::SearchMessages>(); };
    EXPECT_EQ(asked()[0].query, "lunch");
    EXPECT_EQ(asked()[0].offset, "");
    QListView *results = list();
    EXPECT_EQ(shownTitles(results), (QStringList{"No chats found"})) << "no messages' section until TDLib answers";

    // A page that fills the view, then more as the user scrolls to its end.
    std::vector<TelegramMessage> page;
    for (MessageId id = 40; id > 10; --id)
        page.push_back(foundMessage(1 + id % 3, id, "lunch at " + std::to_string(id)));
    service->answerAll<telegram_request::SearchMessages>(FoundMessages{40, page, "next-page"});
    app.settle();
    ASSERT_EQ(results->model()->rowCount(), 32);
    EXPECT_EQ(shownTitles(results).mid(0, 3), (QStringList{"No chats found", "Messages", "Chat 1"}));
    EXPECT_EQ(results->model()->index(2, 0).data(ChatListModel::PreviewRole).toString(), "lunch at 40");
    EXPECT_EQ(asked().size(), 1u) << "the rows fill the view: nothing more yet";
    results->scrollToBottom();
    ASSERT_TRUE(runUntil([&] { return asked().size() == 2; }));
    EXPECT_EQ(asked()[1].offset, "next-page");
    const int scrolled = results->verticalScrollBar()->value();
    service->answerAll<telegram_request::SearchMessages>(
        FoundMessages{40, {foundMessage(2, 5, "lunch?"), foundMessage(999, 4, "an unknown chat's")}, ""});
    app.settle();
    EXPECT_EQ(results->model()->rowCount(), 33) << "the unknown chat's message is left out";
    EXPECT_EQ(results->verticalScrollBar()->value(), scrolled) << "the view keeps its place";
    results->scrollToBottom();
    app.settle();
    EXPECT_EQ(asked().size(), 2u) << "the last page said there is no more";

    // A click on a message, or Enter on it, opens its chat at the message.
    const QModelIndex last = results->model()->index(32, 0);
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualRect(last).center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].value<ChatId>(), 2);
    EXPECT_EQ(opened[0][1].value<MessageId>(), 5);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2) << "Enter in the field opens the first result, here a message";
    EXPECT_EQ(opened[1][1].value<MessageId>(), 40);

    // A failed page says why, after what was found.
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(runUntil([&] { return service->pendingOf<telegram_request::SearchMessages>() == 1; }));
    service->failAll<telegram_request::SearchMessages>(std::make_exception_ptr(TdlibException(500, "Internal")));
    app.settle();
    EXPECT_TRUE(shownTitles(results).last().startsWith("Could not search the messages: "))
        << shownTitles(results).join(", ").toStdString();
}

} // namespace
} // namespace corvelle::testing
