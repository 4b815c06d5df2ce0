// SPDX-License-Identifier: GPL-3.0-or-later
// Where a conversation opens and how it keeps the reader's place: the whole screen (the bar, the
// messages and the composer) in a window of a given size, on a service that answers the history
// as TDLib does.
#include "features/conversation/presentation/message_list_view.h"

#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/conversation/presentation/message_composer.h"
#include "features/conversation/presentation/message_delegate.h"

#include "support/fake_telegram_service.h"
#include "support/session_fixtures.h"
#include "support/task.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

namespace corvelle::testing {
namespace {

// Its own names: the suite compiles in batches with other tests.
namespace message_list_view {

constexpr ChatId kChat = 5;
constexpr UserId kAnn = 7;
constexpr UserId kMe = 1;

/// Message `id` of the history: Ann's mostly, every fourth the user's, ten minutes apart, and of
/// lengths that wrap differently at different widths.
TelegramMessage historyMessage(MessageId id)
{
    TelegramMessage made;
    made.id = id;
    made.chatId = kChat;
    const bool outgoing = id % 4 == 0;
    made.sender = {MessageSender::Kind::User, outgoing ? kMe : kAnn};
    made.isOutgoing = outgoing;
    made.date = 1700000000 + id * 600;
    std::string text = "Message " + std::to_string(id);
    for (MessageId word = 0; word < id % 7 * 4; ++word)
        text += " and more";
    made.content = {ContentKind::Text, text};
    return made;
}

/// The conversation of a chat whose history is messages 1 to `total`, read up to `lastRead`,
/// in a window of its own.
class ConversationPlace : public ::testing::Test {
protected:
    void start(int total, MessageId lastRead, QSize size, std::optional<MessageId> at = std::nullopt)
    {
        this->total = total;
        TelegramChatInfo chat = mainListChat(kChat, "Ann");
        chat.lastMessage = historyMessage(total);
        chat.lastReadInboxMessageId = lastRead;
        chat.unreadCount = std::int32_t(total - lastRead);
        service->apply(session_event::NewChat{chat});
        service->apply(session_event::User{TelegramUser{kAnn, "Ann", "Lee", std::nullopt}});
        window.resize(size);
        if (!window.layout())
            new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        screen = new ConversationScreen(service, nullptr, kChat, at);
        window.layout()->addWidget(screen);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        view = screen->view();
        model = screen->model();
    }

    /// Answers the history request that waits, as TDLib does: the messages from
    /// from_message_id back (from the newest for 0), with -offset newer ones first; its first
    /// answer from the newest holds one message only.
    void answerHistory()
    {
        if (service->pendingOf<telegram_request::GetChatHistory>() == 0)
            return;
        const auto asked = service->requestsOf<telegram_request::GetChatHistory>().back();
        MessageList page;
        const MessageId from = asked.fromMessageId == 0 ? total : std::min<MessageId>(asked.fromMessageId, total);
        const MessageId newest = std::min<MessageId>(total, from - asked.offset);
        int limit = asked.limit;
        if (asked.fromMessageId == 0 && firstFromNewest) {
            firstFromNewest = false;
            limit = 1;
        }
        for (MessageId id = newest; id >= 1 && int(page.messages.size()) < limit; --id)
            page.messages.push_back(historyMessage(id));
        service->answerAll<telegram_request::GetChatHistory>(page);
    }

    /// Serves the history until `condition` holds and no load is under way.
    bool serveUntil(const std::function<bool()> &condition)
    {
        return runUntil([&] {
            answerHistory();
            return condition() && !model->isLoading() && service->pendingOf<telegram_request::GetChatHistory>() == 0;
        });
    }

    bool opened()
    {
        return serveUntil([&] { return model->rowCount() > 0; });
    }

    /// The row of the message in the viewport's coordinates; null when it is not a row.
    QRect rectOf(MessageId id) const
    {
        const int row = model->rowOf(id);
        return row < 0 ? QRect() : view->visualRect(model->index(row));
    }

    bool whollyOnScreen(MessageId id) const
    {
        const QRect rect = rectOf(id);
        return !rect.isNull() && rect.top() >= 0 && rect.bottom() < view->viewport()->height();
    }

    /// The message at the viewport's bottom edge, and how far its bottom stands above it.
    std::pair<MessageId, int> atBottomEdge() const
    {
        const int height = view->viewport()->height();
        const QModelIndex index = view->indexAt(QPoint(1, height - 1));
        if (!index.isValid())
            return {0, 0};
        return {model->rowAt(index.row()).message.id, height - view->visualRect(index).bottom() - 1};
    }

    /// Lets the view settle: its delayed layouts and what follows them.
    void settle()
    {
        QTest::qWait(150);
        serveUntil([] { return true; });
        drainEvents();
    }

    int total = 0;
    bool firstFromNewest = true;
    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    QWidget window;
    ConversationScreen *screen = nullptr;
    MessageListView *view = nullptr;
    ConversationModel *model = nullptr;
};

TEST_F(ConversationPlace, ALongHistoryOpensAtItsFirstUnreadWithTheNewestOnScreen)
{
    for (const int width : {480, 1000}) {
        SCOPED_TRACE(width);
        delete screen;
        service = std::make_shared<FakeTelegramService>();
        firstFromNewest = true;
        start(80, 77, QSize(width, 700));
        ASSERT_TRUE(opened());
        settle();
        const int unread = model->firstUnreadRow();
        ASSERT_GE(unread, 0);
        EXPECT_EQ(model->rowAt(unread).message.id, 78);
        EXPECT_TRUE(whollyOnScreen(78)) << "the first unread message, under its line";
        EXPECT_TRUE(whollyOnScreen(80)) << "the newest message";
        EXPECT_TRUE(view->isAtBottom());
        EXPECT_FALSE(view->jumpButton()->isVisible());
    }
}

TEST_F(ConversationPlace, ManyUnreadOpenWithTheUnreadLineAtTheTop)
{
    start(80, 50, QSize(480, 700));
    ASSERT_TRUE(opened());
    settle();
    ASSERT_GE(model->firstUnreadRow(), 0);
    EXPECT_EQ(model->rowAt(model->firstUnreadRow()).message.id, 51);
    const QRect line = rectOf(51);
    EXPECT_GE(line.top(), 0);
    EXPECT_LE(line.top(), 2) << "the line and its message at the view's top";
    EXPECT_FALSE(view->isAtBottom());
}

TEST_F(ConversationPlace, StaysAtTheNewestAsOlderPagesComeTheWindowShrinksAndLinesComeAndGo)
{
    start(80, 80, QSize(480, 700));
    ASSERT_TRUE(opened());
    settle();
    ASSERT_TRUE(whollyOnScreen(80));
    const int before = model->rowCount();
    follow(model->loadOlder(ConversationModel::kPageSize));
    ASSERT_TRUE(serveUntil([&] { return model->rowCount() > before; }));
    settle();
    EXPECT_TRUE(whollyOnScreen(80)) << "after older messages came above";
    EXPECT_TRUE(view->isAtBottom());

    for (const QSize size : {QSize(480, 420), QSize(360, 420), QSize(900, 600)}) {
        window.resize(size);
        settle();
        EXPECT_TRUE(whollyOnScreen(80)) << "at " << size.width() << "x" << size.height();
        EXPECT_TRUE(view->isAtBottom()) << "at " << size.width() << "x" << size.height();
    }

    QLabel *problem = screen->composer()->problemLine();
    problem->setText(QStringLiteral("The message could not be sent: a line\nand a second line"));
    problem->show();
    settle();
    EXPECT_TRUE(whollyOnScreen(80)) << "with a line under the composer";
    problem->hide();
    settle();
    EXPECT_TRUE(whollyOnScreen(80)) << "once the line went";
    EXPECT_TRUE(view->isAtBottom());
}

TEST_F(ConversationPlace, KeepsTheMessageAtTheBottomEdgeWhereItWas)
{
    start(80, 80, QSize(480, 700));
    ASSERT_TRUE(opened());
    settle();
    // The reader goes up a little, away from the newest message and from the top.
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() - 500);
    settle();
    const auto kept = atBottomEdge();
    ASSERT_NE(kept.first, 0);
    ASSERT_FALSE(view->isAtBottom());

    const int before = model->rowCount();
    follow(model->loadOlder(ConversationModel::kPageSize));
    ASSERT_TRUE(serveUntil([&] { return model->rowCount() > before; }));
    settle();
    EXPECT_EQ(atBottomEdge(), kept) << "after older messages came above";

    for (const QSize size : {QSize(480, 460), QSize(380, 460), QSize(1000, 700)}) {
        window.resize(size);
        settle();
        EXPECT_EQ(atBottomEdge(), kept) << "at " << size.width() << "x" << size.height();
    }
    QLabel *problem = screen->composer()->problemLine();
    problem->setText(QStringLiteral("The message could not be sent"));
    problem->show();
    settle();
    EXPECT_EQ(atBottomEdge(), kept) << "with a line under the composer";
}

TEST_F(ConversationPlace, AShortHistorySitsAtTheBottomAboveTheComposer)
{
    start(3, 3, QSize(480, 700));
    ASSERT_TRUE(serveUntil([&] { return model->reachedStart(); }));
    settle();
    ASSERT_EQ(model->rowCount(), 3);
    const int bottom = view->viewport()->mapTo(view, rectOf(3).bottomLeft()).y();
    EXPECT_NEAR(bottom, view->height() - 1, 2) << "the newest message at the view's bottom";
    EXPECT_GT(view->viewport()->mapTo(view, rectOf(1).topLeft()).y(), 20) << "the space above it, empty";

    // A message more keeps them there.
    service->apply(session_event::NewMessage{historyMessage(4)});
    settle();
    EXPECT_NEAR(view->viewport()->mapTo(view, rectOf(4).bottomLeft()).y(), view->height() - 1, 2);
}

TEST_F(ConversationPlace, TheJumpButtonIsRoundAndCoversNoBubble)
{
    start(80, 80, QSize(480, 700));
    ASSERT_TRUE(opened());
    settle();
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() - 300);
    settle();
    // A message comes while the reader is further up: the button counts it.
    TelegramMessage next = historyMessage(81);
    next.isOutgoing = false;
    next.sender = {MessageSender::Kind::User, kAnn};
    service->apply(session_event::NewMessage{next});
    QPushButton *jump = view->jumpButton();
    ASSERT_TRUE(runUntil([&] { return jump->isVisible(); }));
    EXPECT_EQ(jump->text(), QStringLiteral("↓ 1"));
    EXPECT_EQ(jump->width(), jump->height());

    // At every place of the history, no bubble on screen reaches under the button.
    const QRect button = jump->geometry();
    for (int value = bar->maximum(); value >= 0; value -= 97) {
        bar->setValue(value);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            const QRect rect = view->visualRect(index);
            if (rect.bottom() < 0 || rect.top() >= view->viewport()->height())
                continue;
            QRectF bubble = view->messageDelegate()->geometry(rect, index).bubble;
            bubble.translate(view->viewport()->pos());
            ASSERT_FALSE(bubble.intersects(button)) << "message " << model->rowAt(row).message.id;
        }
    }
    QTest::mouseClick(jump, Qt::LeftButton);
    settle();
    EXPECT_TRUE(whollyOnScreen(81));
    EXPECT_FALSE(jump->isVisible());
}

TEST_F(ConversationPlace, OpensAtAMessageAskedForCentredAndMarkedThenGoesOnToTheNewest)
{
    start(200, 200, QSize(480, 700), MessageId(60));
    ASSERT_TRUE(opened());
    settle();
    const auto asks = service->requestsOf<telegram_request::GetChatHistory>();
    ASSERT_FALSE(asks.empty());
    EXPECT_EQ(asks[0].fromMessageId, 60);
    EXPECT_LT(asks[0].offset, 0) << "the messages after it too";
    ASSERT_TRUE(whollyOnScreen(60));
    const QRect rect = rectOf(60);
    EXPECT_NEAR(rect.center().y(), view->viewport()->height() / 2, rect.height() / 2 + 2);
    EXPECT_EQ(view->messageDelegate()->highlightedMessage(), 60);
    EXPECT_FALSE(model->reachedEnd());
    EXPECT_EQ(model->firstUnreadRow(), -1);
    EXPECT_TRUE(view->jumpButton()->isVisible()) << "the way to the newest";
    EXPECT_TRUE(runUntil([&] { return view->messageDelegate()->highlightedMessage() == 0; }))
        << "the mark goes after a moment";

    // A new message waits for the rows to reach it rather than stand after a gap.
    TelegramMessage next = historyMessage(201);
    service->apply(session_event::NewMessage{next});
    EXPECT_EQ(model->rowOf(201), -1);

    // Scrolling down brings newer messages below without moving what is on screen.
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    const MessageId lastBefore = model->rowAt(model->rowCount() - 1).message.id;
    ASSERT_TRUE(serveUntil([&] { return model->rowAt(model->rowCount() - 1).message.id > lastBefore; }));

    // The button goes to the newest.
    total = 201;
    QTest::mouseClick(view->jumpButton(), Qt::LeftButton);
    ASSERT_TRUE(serveUntil([&] { return model->rowOf(201) >= 0; }));
    settle();
    EXPECT_TRUE(model->reachedEnd());
    EXPECT_TRUE(whollyOnScreen(201));
    EXPECT_FALSE(view->jumpButton()->isVisible());
}

} // namespace message_list_view
} // namespace
} // namespace corvelle::testing
