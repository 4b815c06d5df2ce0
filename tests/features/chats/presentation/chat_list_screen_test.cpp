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

#include <QApplication>
#include <QListView>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

const QColor secondary = toQColor(ColorScheme::appScheme().secondary);

TelegramChat chat(std::string title, std::optional<std::string> preview = std::nullopt, std::int64_t unread = 0)
{
    return TelegramChat{std::move(title), std::move(preview), unread};
}

/// The chat list screen at "/main" over a fake service.
class ChatListScreenTest : public ::testing::Test {
protected:
    ChatListScreenTest()
        : app(AppHarness::Options{.initialRoute = QStringLiteral("/main"), .service = service})
    {
    }

    void load(std::vector<TelegramChat> chats)
    {
        service->completeGetChats(std::move(chats));
        app.settle();
    }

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

    int currentRow() { return list()->currentIndex().row(); }

    QRect rowRect(int row) { return list()->visualRect(list()->model()->index(row, 0)); }

    /// Whether the row is drawn as the focused one: the focus ring's left edge, two pixels wide,
    /// lies two pixels inside the row.
    bool drawnFocused(int row)
    {
        const QImage image = list()->viewport()->grab().toImage();
        const QRect rect = rowRect(row);
        return image.pixelColor(rect.left() + 2, rect.center().y()) == secondary
               && image.pixelColor(rect.left() + 3, rect.center().y()) == secondary;
    }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    AppHarness app;
};

std::vector<TelegramChat> numberedChats(int count)
{
    std::vector<TelegramChat> chats;
    for (int i = 0; i < count; ++i)
        chats.push_back(chat("Chat " + std::to_string(i), "Message " + std::to_string(i)));
    return chats;
}

const QColor divider = toQColor(ColorScheme::appScheme().outlineVariant);
const QColor primary = toQColor(ColorScheme::appScheme().primary);

TEST_F(ChatListScreenTest, ShowsTheProgressPlaceholderUntilTheFirstLoadEnds)
{
    EXPECT_NE(app.find<ProgressPlaceholder>(), nullptr);
    EXPECT_EQ(service->getChatsCalls(), 1);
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
    EXPECT_EQ(list(), nullptr);
}

TEST_F(ChatListScreenTest, DividersLieOnlyBetweenRows)
{
    load({chat("Only")});
    ASSERT_NE(list(), nullptr);
    EXPECT_NE(bottomLine(0), divider) << "no divider under a single row";

    app.scope().invalidate(chatsProvider);
    app.settle();
    load({chat("First"), chat("Second"), chat("Third")});
    EXPECT_EQ(bottomLine(0), divider);
    EXPECT_EQ(bottomLine(1), divider);
    EXPECT_NE(bottomLine(2), divider) << "none under the last row";
    app.saveScreenshot(QStringLiteral("chat-list"));
}

TEST_F(ChatListScreenTest, RowsShowTitlePreviewAndBadge)
{
    const std::string longPreview(400, 'w');
    load({chat("No preview"), chat("Long preview", longPreview), chat("Empty preview", ""),
          chat("One unread", "hi", 1), chat("Many unread", "hi", 1500),
          chat(std::string("A title long enough to need a second line in a window of this width, ") + "and then some more")});
    QListView *view = list();
    ASSERT_NE(view, nullptr);
    auto rect = [&](int row) { return view->visualRect(view->model()->index(row, 0)); };
    const QImage image = view->viewport()->grab().toImage();

    EXPECT_EQ(rect(0).height(), 64) << "a chat without preview has no second line: the avatar and its padding";
    EXPECT_EQ(rect(1).height(), 72) << "the preview stays on one line";
    EXPECT_EQ(rect(2).height(), 72) << "an empty preview still takes its line";
    EXPECT_GE(ChatTileDelegate::geometry(rect(5), view->model()->index(5, 0)).title.height(), 2 * typeLineHeight(TypeRole::BodyLarge))
        << "a long title wraps onto a second line";
    EXPECT_GE(rect(5).height(), 2 * typeLineHeight(TypeRole::BodyLarge) + 16) << "the row holds both lines";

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
    EXPECT_NE(badgePixel(0, 8), primary) << "no badge for 0 unread";
    EXPECT_EQ(badgePixel(3, 8), primary);
    EXPECT_EQ(badgePixel(4, 8), primary);
    EXPECT_NE(badgePixel(4, 12), primary) << "the circle keeps its radius of 10 for 1500";
    EXPECT_EQ(view->model()->index(4, 0).data(ChatListModel::UnreadCountRole).value<qint64>(), 1500);
    app.saveScreenshot(QStringLiteral("chat-list-rows"));
}

TEST_F(ChatListScreenTest, RefreshKeepsTheOldListUntilTheNewOneArrives)
{
    load({chat("Old")});
    QPointer<QListView> oldList = list();
    app.click(QStringLiteral("Refresh"));
    EXPECT_EQ(service->getChatsCalls(), 2);
    EXPECT_EQ(list(), oldList.data()) << "the old list stays on screen";
    load({chat("New"), chat("Newer")});
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->model()->rowCount(), 2);
}

TEST_F(ChatListScreenTest, RefreshKeepsAnOldErrorUntilTheNewResultArrives)
{
    service->failGetChats(std::make_exception_ptr(StateError("TdlibBridge.initialize() must be called first.")));
    app.settle();
    const QString error = QStringLiteral("Could not load chats: Bad state: TdlibBridge.initialize() must be called first.");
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
        service->failGetChats(std::make_exception_ptr(TdlibException(500, "Internal")));
        app.settle();
        if (attempt < 10) {
            EXPECT_NE(app.find<ProgressPlaceholder>(), nullptr) << "attempt " << attempt;
            app.clock.advance(std::chrono::milliseconds(6400));
            app.settle();
        }
    }
    EXPECT_EQ(service->getChatsCalls(), 11);
    ASSERT_NE(app.find<MessagePanel>(), nullptr) << (app.find<ProgressPlaceholder>() ? "placeholder" : "?");
    EXPECT_EQ(app.find<MessagePanel>()->text(), "Could not load chats: TdlibException(500, Internal)");
}

TEST_F(ChatListScreenTest, ClickingARowDoesNothing)
{
    load({chat("A"), chat("B")});
    QListView *view = list();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    app.settle();
    EXPECT_FALSE(view->selectionModel() && view->selectionModel()->hasSelection());
    EXPECT_EQ(app.router().location(), "/main");
    EXPECT_EQ(service->getChatsCalls(), 1);
}

TEST_F(ChatListScreenTest, TheKeyboardMovesTheFocusedRowThroughTheListAndKeepsItInView)
{
    constexpr int count = 60;
    load(numberedChats(count));
    activate();
    ASSERT_NE(refreshButton(), nullptr);
    refreshButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refreshButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list()) << "Tab goes from the bar's button into the list";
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
        {Qt::Key_Down, 1},     {Qt::Key_Down, 2},           {Qt::Key_Up, 1},
        {Qt::Key_PageDown, 1 + page}, {Qt::Key_PageDown, 1 + 2 * page}, {Qt::Key_PageUp, 1 + page},
        {Qt::Key_End, count - 1}, {Qt::Key_Down, count - 1},  {Qt::Key_Up, count - 2},
        {Qt::Key_Home, 0},     {Qt::Key_Up, 0},             {Qt::Key_PageDown, page},
    };
    int previous = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(::testing::Message() << "key " << QKeySequence(step.key).toString().toStdString() << " from row "
                                        << previous);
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
    EXPECT_EQ(service->getChatsCalls(), 2);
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
    int calls = 1;
    for (const auto &press : presses) {
        SCOPED_TRACE(::testing::Message() << QKeySequence(press.key | press.modifiers).toString().toStdString()
                                        << (press.onList ? " on the list" : " on the refresh button"));
        QWidget *target = press.onList ? static_cast<QWidget *>(list()) : refreshButton();
        target->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, press.key, press.modifiers);
        app.settle();
        EXPECT_EQ(service->getChatsCalls(), ++calls);
        load({chat("A"), chat("B")});
    }
    // Plain R is not a refresh.
    QTest::keyClick(list(), Qt::Key_R);
    app.settle();
    EXPECT_EQ(service->getChatsCalls(), calls);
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
    QPointer<QListView> old = list();
    load(numberedChats(5));
    ASSERT_NE(list(), old.data()) << "the refreshed list is a new view";
    EXPECT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(currentRow(), 3);
    EXPECT_TRUE(drawnFocused(3));

    // A shorter list: the last row.
    QTest::keyClick(list(), Qt::Key_F5);
    app.settle();
    load(numberedChats(2));
    EXPECT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(currentRow(), 1);
    EXPECT_TRUE(drawnFocused(1));
}

} // namespace
} // namespace corvelle::testing
