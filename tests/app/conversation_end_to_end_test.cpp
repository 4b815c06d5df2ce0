// SPDX-License-Identifier: GPL-3.0-or-later
// A conversation in the whole program: the window, the real bridge and bindings, and the fake
// TDLib library scripted to play a server with one chat and its history.
#include "app/messenger_shell.h"
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/conversation/presentation/message_composer.h"
#include "features/conversation/presentation/message_delegate.h"
#include "features/conversation/presentation/message_list_view.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "support/fake_tdjson_control.h"
#include "support/task.h"

#include "../features/telegram/data/bridge_fixture.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace corvelle::testing {
namespace {

const TelegramApiCredentials kConversationCredentials{12345, "0123456789abcdef0123456789abcdef"};
constexpr std::int64_t kAnnChat = 42;
constexpr int kHistory = 60;

Json textMessage(std::int64_t id, bool outgoing, const std::string &text, Json sendingState = nullptr)
{
    Json message = {{"@type", "message"},
                    {"id", id},
                    {"chat_id", kAnnChat},
                    {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", outgoing ? 1 : kAnnChat}}},
                    {"is_outgoing", outgoing},
                    {"date", 1700000000 + id * 60},
                    {"content",
                     {{"@type", "messageText"},
                      {"text", {{"@type", "formattedText"}, {"text", text}, {"entities", Json::array()}}}}}};
    if (!sendingState.is_null())
        message["sending_state"] = sendingState;
    return message;
}

/// TDLib's update for a message that failed to send: the message under its lasting local id, its
/// sending state, and the error again beside it.
Json sendFailed(std::int64_t oldId, std::int64_t id, const std::string &text, Json error, bool canRetry,
                double retryAfter = 0)
{
    return {{"@type", "updateMessageSendFailed"},
            {"old_message_id", oldId},
            {"error", error},
            {"message",
             textMessage(id, true, text,
                         {{"@type", "messageSendingStateFailed"},
                          {"error", error},
                          {"can_retry", canRetry},
                          {"need_another_sender", false},
                          {"need_another_reply_quote", false},
                          {"need_drop_reply", false},
                          {"required_paid_message_star_count", 0},
                          {"retry_after", retryAfter}})}};
}

/// The items of the context menu that the view opens on `row`, "(off) " before a disabled one;
/// the menu is closed again.
QStringList contextMenuOf(MessageListView *view, int row)
{
    QStringList items;
    QTimer::singleShot(0, view, [&items] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(widget);
            if (!menu || !menu->isVisible())
                continue;
            for (const QAction *action : menu->actions())
                items << (action->isEnabled() ? QString() : QStringLiteral("(off) ")) + action->text();
            menu->close();
        }
    });
    Q_EMIT view->customContextMenuRequested(view->visualRect(view->model()->index(row, 0)).center());
    return items;
}

/// Plays TDLib for a signed-in account with one chat, Ann's, whose history is messages 1 to
/// kHistory. Like TDLib, the first history answer holds one message, and later ones a page.
/// A sent text comes back at once as a pending message; the test decides what becomes of it.
struct PlayedTdlib {
    FakeTdjson &fake;
    std::int64_t nextTemporaryId = 100000;
    bool firstHistory = true;
    bool chatsSent = false;
    std::string draft;
    /// The chat's read mark and whether it is marked as unread, as the server has them.
    std::int64_t lastReadInbox = kHistory;
    bool markedAsUnread = false;

    /// What TDLib does with messages viewed in an open chat: reads the incoming ones past the
    /// read mark, and takes the chat's "marked as unread" away.
    void view(const Json &ids)
    {
        std::int64_t newest = lastReadInbox;
        for (const Json &id : ids)
            newest = std::max(newest, id.get<std::int64_t>());
        if (newest > lastReadInbox) {
            lastReadInbox = newest;
            int unread = 0;
            for (std::int64_t id = newest + 1; id <= kHistory; ++id)
                unread += id % 5 == 0 ? 0 : 1;
            fake.pushObject({{"@type", "updateChatReadInbox"},
                             {"chat_id", kAnnChat},
                             {"last_read_inbox_message_id", newest},
                             {"unread_count", unread}});
        }
        if (markedAsUnread) {
            markedAsUnread = false;
            fake.pushObject(
                {{"@type", "updateChatIsMarkedAsUnread"}, {"chat_id", kAnnChat}, {"is_marked_as_unread", false}});
        }
    }

    void play()
    {
        fake.setResponder([this](const Json &request) {
            const std::string type = request.value("@type", "");
            auto reply = [&](Json object) {
                object["@extra"] = request["@extra"];
                fake.pushObject(object);
            };
            if (type == "loadChats") {
                if (chatsSent)
                    return reply({{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
                chatsSent = true;
                fake.pushObject(
                    {{"@type", "updateUser"},
                     {"user", {{"@type", "user"}, {"id", kAnnChat}, {"first_name", "Ann"}, {"last_name", "Lee"}}}});
                fake.pushObject(
                    {{"@type", "updateNewChat"},
                     {"chat",
                      {{"@type", "chat"},
                       {"id", kAnnChat},
                       {"type", {{"@type", "chatTypePrivate"}, {"user_id", kAnnChat}}},
                       {"title", "Ann Lee"},
                       {"positions",
                        {{{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", "100"}}}},
                       {"last_message", textMessage(kHistory, false, "Message " + std::to_string(kHistory))},
                       {"last_read_inbox_message_id", lastReadInbox},
                       {"unread_count", kHistory - lastReadInbox - (kHistory - lastReadInbox) / 5},
                       {"is_marked_as_unread", markedAsUnread},
                       {"last_read_outbox_message_id", 0}}}});
                reply({{"@type", "ok"}});
            } else if (type == "getChatHistory") {
                const std::int64_t from = request.value("from_message_id", std::int64_t(0));
                const int limit = firstHistory ? 1 : request.value("limit", 1);
                firstHistory = false;
                Json messages = Json::array();
                for (std::int64_t id = from == 0 ? kHistory : from - 1; id >= 1 && int(messages.size()) < limit; --id)
                    messages.push_back(textMessage(id, id % 5 == 0, "Message " + std::to_string(id)));
                reply({{"@type", "messages"}, {"total_count", messages.size()}, {"messages", messages}});
            } else if (type == "sendMessage") {
                const Json pending =
                    textMessage(nextTemporaryId++, true, request["input_message_content"]["text"]["text"],
                                {{"@type", "messageSendingStatePending"}});
                fake.pushObject({{"@type", "updateNewMessage"}, {"message", pending}});
                reply(pending);
            } else if (type == "resendMessages") {
                Json messages = Json::array();
                for (const Json &id : request["message_ids"]) {
                    fake.pushObject({{"@type", "updateDeleteMessages"},
                                     {"chat_id", kAnnChat},
                                     {"message_ids", {id}},
                                     {"is_permanent", true},
                                     {"from_cache", false}});
                    const Json pending =
                        textMessage(nextTemporaryId++, true, "retried", {{"@type", "messageSendingStatePending"}});
                    fake.pushObject({{"@type", "updateNewMessage"}, {"message", pending}});
                    messages.push_back(pending);
                }
                reply({{"@type", "messages"}, {"total_count", messages.size()}, {"messages", messages}});
            } else if (type == "setChatDraftMessage") {
                const Json &set = request["draft_message"];
                draft = set.is_null() ? std::string() : set["content"]["text"]["text"].get<std::string>();
                Json update = {
                    {"@type", "updateChatDraftMessage"},
                    {"chat_id", kAnnChat},
                    {"positions",
                     {{{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", "100"}}}}};
                if (!set.is_null())
                    update["draft_message"] = {{"@type", "draftMessage"},
                                               {"reply_to", set.value("reply_to", Json())},
                                               {"date", 1700009999},
                                               {"content", set["content"]}};
                fake.pushObject(update);
                reply({{"@type", "ok"}});
            } else if (type == "viewMessages") {
                view(request["message_ids"]);
                reply({{"@type", "ok"}});
            } else if (type == "openChat" || type == "closeChat" || type == "downloadFile") {
                reply({{"@type", "ok"}});
            }
        });
    }
};

class ConversationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        played.play();
        app.emplace(AppHarness::Options{.initialRoute = QStringLiteral("/main"), .createService = [&] {
                                            bridge = std::make_shared<TdlibBridge>(kConversationCredentials);
                                            follow(bridge->initialize());
                                            return bridge;
                                        }});
        ASSERT_TRUE(runUntil([&] {
            return app->find<QListView>() && app->find<QListView>()->model()->rowCount() == 1;
        })) << ::testing::PrintToString(fake.sentTexts());
        // Messages count as seen only in the active window.
        app->window->activateWindow();
        QApplication::setActiveWindow(app->window.get());
        ASSERT_TRUE(runUntil([&] { return app->window->isActiveWindow(); }));
    }

    void TearDown() override
    {
        // Closing the conversation tells TDLib. The window goes at once, whatever still waits
        // for an answer: the bridge's disposal ends it, and then nothing holds the bridge (and
        // its receive thread) past the test.
        if (auto *shell = app ? app->window->findChild<MessengerShell *>() : nullptr)
            shell->closeChat();
        app.reset();
        if (bridge) {
            awaitTask(bridge->dispose());
            EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
            fake.interruptReceive();
            EXPECT_TRUE(runUntil([&] { return bridge.use_count() == 1; }));
        }
        bridge.reset();
    }

    /// Opens Ann's chat with Enter on the list's current row and waits for its history.
    ConversationScreen *openAnn()
    {
        QListView *list = app->find<QListView>();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        ConversationScreen *screen = nullptr;
        EXPECT_TRUE(runUntil([&] {
            screen = app->find<ConversationScreen>();
            return screen && screen->model()->rowCount() > 1 && !screen->model()->isLoading();
        }));
        return screen;
    }

    void push(const Json &update) { fake.pushObject(update); }

    /// Every id reported as viewed, in the order reported, over all "viewMessages" requests.
    std::vector<std::int64_t> viewedIds() const
    {
        std::vector<std::int64_t> ids;
        for (const Json &request : fake.sentOfType("viewMessages")) {
            EXPECT_EQ(request["chat_id"], kAnnChat);
            EXPECT_EQ(request["source"]["@type"], "messageSourceChatHistory");
            for (const Json &id : request["message_ids"])
                ids.push_back(id.get<std::int64_t>());
        }
        return ids;
    }

    /// The messages of which some part is in the view's viewport, as Qt places them.
    static std::set<std::int64_t> onScreen(ConversationScreen &screen)
    {
        std::set<std::int64_t> ids;
        MessageListView *view = screen.view();
        for (int row = 0; row < screen.model()->rowCount(); ++row)
            if (view->visualRect(screen.model()->index(row)).intersects(view->viewport()->rect()))
                ids.insert(screen.model()->rowAt(row).message.id);
        return ids;
    }

    QTemporaryDir dataHome;
    FakeTdjson fake;
    PlayedTdlib played{fake};
    std::shared_ptr<TdlibBridge> bridge;
    std::optional<AppHarness> app;
};

/// Ann's chat with unread messages, and marked as unread on another device.
class ConversationReadMarksEndToEnd : public ConversationEndToEnd {
protected:
    static constexpr std::int64_t kLastRead = kHistory - 4;

    void SetUp() override
    {
        played.lastReadInbox = kLastRead;
        played.markedAsUnread = true;
        ConversationEndToEnd::SetUp();
    }
};

TEST_F(ConversationReadMarksEndToEnd, EveryMessageOnScreenIsViewedOnceAndTheChatIsNoLongerMarkedUnread)
{
    QListView *list = app->find<QListView>();
    ASSERT_TRUE(list->model()->index(0, 0).data(ChatListModel::MarkedAsUnreadRole).toBool());
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    ConversationModel *model = screen->model();
    ASSERT_TRUE(app->window->isActiveWindow());

    // What is on screen once the conversation settles is reported: the read messages and the
    // user's own among them, not only the incoming ones past the read mark.
    std::set<std::int64_t> shown;
    ASSERT_TRUE(runUntil([&] {
        shown = onScreen(*screen);
        const auto viewed = viewedIds();
        return !model->isLoading() && std::set<std::int64_t>(viewed.begin(), viewed.end()) == shown;
    })) << ::testing::PrintToString(viewedIds())
        << " vs " << ::testing::PrintToString(onScreen(*screen));
    EXPECT_TRUE(shown.contains(kLastRead)) << "the read message above the unread ones";
    EXPECT_TRUE(shown.contains(kHistory)) << "the user's own";
    // TDLib answers by taking the chat's "marked as unread" away, which the list shows.
    EXPECT_TRUE(runUntil([&] { return !list->model()->index(0, 0).data(ChatListModel::MarkedAsUnreadRole).toBool(); }));

    // Scrolling up reports what comes on screen, and nothing twice.
    const std::size_t before = viewedIds().size();
    QScrollBar *bar = screen->view()->verticalScrollBar();
    bar->setValue(bar->value() - screen->view()->viewport()->height());
    std::set<std::int64_t> nowShown;
    ASSERT_TRUE(runUntil([&] {
        nowShown = onScreen(*screen);
        std::set<std::int64_t> expected = shown;
        expected.insert(nowShown.begin(), nowShown.end());
        const auto viewed = viewedIds();
        return !model->isLoading() && std::set<std::int64_t>(viewed.begin(), viewed.end()) == expected;
    })) << ::testing::PrintToString(viewedIds())
        << " vs " << ::testing::PrintToString(onScreen(*screen));
    drainEvents();
    const auto viewed = viewedIds();
    EXPECT_GT(viewed.size(), before) << "older messages came on screen";
    EXPECT_EQ(std::set<std::int64_t>(viewed.begin(), viewed.end()).size(), viewed.size()) << "each once";

    // Back at the bottom, nothing is reported again.
    const std::size_t requests = fake.sentOfType("viewMessages").size();
    screen->view()->scrollToNewest();
    drainEvents();
    ASSERT_TRUE(runUntil([&] { return screen->view()->isAtBottom(); }));
    drainEvents();
    EXPECT_EQ(fake.sentOfType("viewMessages").size(), requests);
}

TEST_F(ConversationEndToEnd, OpensAtTheNewestMessageAndScrollsBackToTheFirst)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    ConversationModel *model = screen->model();
    EXPECT_EQ(model->rowAt(model->rowCount() - 1).message.id, kHistory);
    EXPECT_TRUE(screen->view()->isAtBottom());
    EXPECT_EQ(fake.sentOfType("openChat").size(), 1u);
    // The first answer held one message: the screen asked again from it.
    const auto asks = fake.sentOfType("getChatHistory");
    ASSERT_GE(asks.size(), 2u);
    EXPECT_EQ(asks[1]["from_message_id"], kHistory);

    // Older messages come in above without moving what is on screen.
    QScrollBar *bar = screen->view()->verticalScrollBar();
    ASSERT_TRUE(runUntil([&] { return !model->isLoading(); }));
    const int before = model->rowCount();
    // At the top, the screen asks for older messages; the answer comes on a later turn.
    bar->setValue(0);
    // Where the bubble of the message at the top stands: the date line above it may go as
    // older messages of its day come, the message itself stays.
    const auto bubbleTop = [&](MessageId id) {
        const QModelIndex index = model->index(model->rowOf(id));
        return screen->view()->messageDelegate()->geometry(screen->view()->visualRect(index), index).bubble.top();
    };
    const MessageId onTop = model->rowAt(screen->view()->indexAt(QPoint(1, 1)).row()).message.id;
    const qreal bubbleBefore = bubbleTop(onTop);
    ASSERT_TRUE(runUntil([&] { return model->rowCount() > before && !model->isLoading(); }));
    drainEvents();
    EXPECT_EQ(bubbleTop(onTop), bubbleBefore) << "the message at the top stays there";

    // Scrolling to the top brings older messages until the first.
    ASSERT_TRUE(runUntil([&] {
        screen->view()->verticalScrollBar()->setValue(0);
        return model->reachedStart() && model->rowAt(0).message.id == 1;
    }));
    EXPECT_EQ(model->rowCount(), kHistory);
}

TEST_F(ConversationEndToEnd, SendsATextThatGoesFromPendingToSentToRead)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    ConversationModel *model = screen->model();
    ASSERT_TRUE(screen->composer()->field()->hasFocus());
    QTest::keyClicks(screen->composer()->field(), QStringLiteral("See you at seven"));
    QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return screen->composer()->field()->toPlainText().isEmpty(); }));
    ASSERT_EQ(fake.sentOfType("sendMessage").size(), 1u);
    EXPECT_EQ(fake.sentOfType("sendMessage")[0]["input_message_content"]["text"]["text"], "See you at seven");
    const int row = model->rowCount() - 1;
    EXPECT_EQ(model->rowAt(row).message.id, 100000);
    EXPECT_EQ(model->rowAt(row).mark, DeliveryMark::Pending);

    push({{"@type", "updateMessageSendSucceeded"},
          {"old_message_id", 100000},
          {"message", textMessage(kHistory + 1, true, "See you at seven")}});
    ASSERT_TRUE(runUntil([&] { return model->rowAt(model->rowCount() - 1).message.id == kHistory + 1; }));
    EXPECT_EQ(model->rowAt(model->rowCount() - 1).mark, DeliveryMark::Sent);
    EXPECT_EQ(model->rowOf(100000), -1);
    push({{"@type", "updateChatReadOutbox"}, {"chat_id", kAnnChat}, {"last_read_outbox_message_id", kHistory + 1}});
    ASSERT_TRUE(runUntil([&] { return model->rowAt(model->rowCount() - 1).mark == DeliveryMark::Read; }));
    app->saveScreenshot(QStringLiteral("conversation-sent-and-read"));
    EXPECT_TRUE(model->data(model->index(model->rowCount() - 1), Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QStringLiteral("You, ")));
}

TEST_F(ConversationEndToEnd, ANewMessageKeepsTheBottomOrWaitsBelowTheJumpButton)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    ConversationModel *model = screen->model();
    push({{"@type", "updateNewMessage"}, {"message", textMessage(kHistory + 1, false, "Are you there?")}});
    ASSERT_TRUE(runUntil([&] { return model->rowOf(kHistory + 1) >= 0; }));
    // The composer has the focus: the message is read out as it comes.
    // Sent at 1700003660, 23:14 UTC: 04:44 the next morning in the tests' time zone (test_main.cpp).
    EXPECT_EQ(screen->announcement()->text(), QStringLiteral("Ann Lee, 04:44: Are you there?"));
    // On screen in the active window: reported as seen, once.
    ASSERT_TRUE(runUntil([&] { return std::ranges::count(viewedIds(), kHistory + 1) > 0; }));
    EXPECT_EQ(fake.sentOfType("viewMessages").back()["message_ids"], Json::array({kHistory + 1}));
    ASSERT_TRUE(runUntil([&] { return screen->view()->isAtBottom(); }));
    drainEvents();
    EXPECT_EQ(std::ranges::count(viewedIds(), kHistory + 1), 1);
    EXPECT_FALSE(screen->view()->jumpButton()->isVisible());

    screen->view()->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(runUntil([&] { return !screen->view()->isAtBottom() && !model->isLoading(); }));
    push({{"@type", "updateNewMessage"}, {"message", textMessage(kHistory + 2, false, "Hello?")}});
    ASSERT_TRUE(runUntil([&] { return screen->view()->jumpButton()->isVisible(); }));
    EXPECT_EQ(screen->view()->jumpButton()->text(), QStringLiteral("↓ 1"));
    EXPECT_FALSE(screen->view()->isAtBottom());
    QTest::mouseClick(screen->view()->jumpButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return screen->view()->isAtBottom(); }));
    EXPECT_FALSE(screen->view()->jumpButton()->isVisible());
}

TEST_F(ConversationEndToEnd, AFailedSendIsKeptThenRetried)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    ConversationModel *model = screen->model();
    screen->composer()->field()->setPlainText(QStringLiteral("Lost"));
    screen->composer()->send();
    ASSERT_TRUE(runUntil([&] { return model->rowOf(100000) >= 0; }));
    push({{"@type", "updateMessageSendFailed"},
          {"old_message_id", 100000},
          {"error", {{"@type", "error"}, {"code", 400}, {"message", "Network is unreachable"}}},
          {"message",
           textMessage(100001, true, "Lost",
                       {{"@type", "messageSendingStateFailed"},
                        {"error", {{"@type", "error"}, {"code", 400}, {"message", "Network is unreachable"}}},
                        {"can_retry", true}})}});
    ASSERT_TRUE(runUntil([&] { return model->rowOf(100001) >= 0; }));
    EXPECT_EQ(model->rowOf(100000), -1);
    EXPECT_EQ(model->rowAt(model->rowOf(100001)).mark, DeliveryMark::Failed);
    EXPECT_EQ(model->rowAt(model->rowOf(100001)).message.sendingState.errorMessage, "Network is unreachable");

    played.nextTemporaryId = 100002;
    model->retry(100001);
    ASSERT_TRUE(runUntil([&] { return model->rowOf(100001) == -1 && model->rowOf(100002) >= 0; }));
    EXPECT_EQ(fake.sentOfType("resendMessages").at(0)["message_ids"], Json::array({100001}));
    EXPECT_EQ(model->rowAt(model->rowOf(100002)).mark, DeliveryMark::Pending);
}

TEST_F(ConversationEndToEnd, PageKeysAndCtrlEndMoveTheMessagesAndTheComposerKeepsWhatIsTyped)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    ComposerField *field = screen->composer()->field();
    MessageListView *view = screen->view();
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_TRUE(field->hasFocus());
    ASSERT_TRUE(view->isAtBottom());
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep()) << "more than two pages of messages to move through";

    // Each key goes to the focused widget, as the keyboard's would, and so does what is typed
    // after it: it must land in the field.
    QString typed;
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_EQ(QApplication::focusWidget(), field)
            << "after " << QKeySequence(key | modifiers).toString().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), text);
        typed += text;
        EXPECT_EQ(field->toPlainText(), typed);
    };

    const int bottom = bar->value();
    press(Qt::Key_PageUp, Qt::NoModifier, QStringLiteral("Are "));
    EXPECT_EQ(bar->value(), bottom - bar->pageStep()) << "a page up";
    press(Qt::Key_PageUp, Qt::NoModifier, QStringLiteral("you "));
    EXPECT_EQ(bar->value(), bottom - 2 * bar->pageStep());
    press(Qt::Key_PageDown, Qt::NoModifier, QStringLiteral("there"));
    EXPECT_EQ(bar->value(), bottom - bar->pageStep()) << "a page down";
    EXPECT_FALSE(view->isAtBottom());

    press(Qt::Key_End, Qt::ControlModifier, QStringLiteral("?"));
    EXPECT_TRUE(view->isAtBottom()) << "Ctrl+End goes to the newest message";
    EXPECT_EQ(view->currentIndex().row(), screen->model()->rowCount() - 1);
    EXPECT_FALSE(view->jumpButton()->isVisible());

    press(Qt::Key_Home, Qt::ControlModifier, QStringLiteral("!"));
    EXPECT_EQ(view->currentIndex().row(), 0) << "Ctrl+Home goes to the oldest message loaded";
    EXPECT_EQ(bar->value(), 0);

    // Home without Ctrl stays the field's own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("<"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("<Are you there?!"));
}

TEST_F(ConversationEndToEnd, ADraftIsKeptAcrossClosingAndEscReturnsToTheRow)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    QTest::keyClicks(screen->composer()->field(), QStringLiteral("Half a thought"));
    QTest::keyClick(screen->composer()->field(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !app->find<ConversationScreen>() && fake.sentOfType("closeChat").size() == 1; }));
    QListView *list = app->find<QListView>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 0);
    ASSERT_TRUE(runUntil([&] { return played.draft == "Half a thought"; }));
    // The list shows the draft as TDLib reports it, and the conversation opens with it.
    ASSERT_TRUE(
        runUntil([&] { return !list->model()->index(0, 0).data(ChatListModel::DraftRole).toString().isEmpty(); }));
    screen = openAnn();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->composer()->field()->toPlainText(), QStringLiteral("Half a thought"));
}

/// A draft written on another device: Ann's chat gets it while open here, answering message 57.
Json draftFromThePhone(const std::string &text)
{
    return {{"@type", "updateChatDraftMessage"},
            {"chat_id", kAnnChat},
            {"draft_message",
             {{"@type", "draftMessage"},
              {"reply_to", {{"@type", "inputMessageReplyToMessage"}, {"message_id", 57}, {"quote", nullptr}}},
              {"date", 1700001234},
              {"content",
               {{"@type", "draftMessageContentText"},
                {"text", {{"@type", "formattedText"}, {"text", text}, {"entities", Json::array()}}}}}}},
            {"positions", {{{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", "100"}}}}};
}

TEST_F(ConversationEndToEnd, ADraftFromAnotherDeviceIsShownAndKeptOnLeaving)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    push(draftFromThePhone("Written on the phone"));
    ASSERT_TRUE(runUntil([&] { return screen->composer()->field()->toPlainText() == "Written on the phone"; }));
    push(draftFromThePhone("Written on the phone, then more"));
    ASSERT_TRUE(
        runUntil([&] { return screen->composer()->field()->toPlainText() == "Written on the phone, then more"; }));

    // The field was never touched here: leaving leaves the phone's draft as it is.
    QTest::keyClick(screen->composer()->field(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !app->find<ConversationScreen>() && fake.sentOfType("closeChat").size() == 1; }));
    drainEvents();
    EXPECT_EQ(fake.sentOfType("setChatDraftMessage").size(), 0u);
}

TEST_F(ConversationEndToEnd, ATypedDraftIsSavedOnceWithTheReplyItAnswers)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    push(draftFromThePhone("Yes"));
    ASSERT_TRUE(runUntil([&] { return screen->composer()->field()->toPlainText() == "Yes"; }));
    screen->composer()->field()->setFocus();
    screen->composer()->field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(screen->composer()->field(), QStringLiteral(", at seven"));
    // Typed over: a later draft from elsewhere does not replace what the user wrote.
    push(draftFromThePhone("No"));
    drainEvents();
    EXPECT_EQ(screen->composer()->field()->toPlainText(), QStringLiteral("Yes, at seven"));

    QTest::keyClick(screen->composer()->field(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !app->find<ConversationScreen>() && fake.sentOfType("closeChat").size() == 1; }));
    drainEvents();
    const auto saved = fake.sentOfType("setChatDraftMessage");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["draft_message"]["content"]["text"]["text"], "Yes, at seven");
    EXPECT_EQ(saved[0]["draft_message"]["reply_to"]["@type"], "inputMessageReplyToMessage");
    EXPECT_EQ(saved[0]["draft_message"]["reply_to"]["message_id"], 57);
}

TEST_F(ConversationEndToEnd, AFailedSendSaysWhyAndOffersRetryOnlyWhenItCanWork)
{
    ConversationScreen *screen = openAnn();
    ASSERT_TRUE(screen);
    ConversationModel *model = screen->model();
    struct Case {
        const char *what;
        Json error;
        bool canRetry;
        double retryAfter;
        QString words;
        /// The menu's items, each as it starts: the seconds left change as the test runs.
        QStringList menu;
    };
    const std::vector<Case> cases = {
        {"the other user blocked us",
         {{"@type", "error"}, {"code", 400}, {"message", "USER_IS_BLOCKED"}},
         false,
         0,
         QStringLiteral("Not sent: this user has blocked you, or you have blocked them."),
         {QStringLiteral("Copy text"), QStringLiteral("Delete")}},
        {"a flood wait that ends in a minute",
         {{"@type", "error"}, {"code", 429}, {"message", "Too Many Requests: retry after 60"}},
         true,
         59.5,
         QStringLiteral("Not sent: too many messages in a short time. Can be sent again at "),
         {QStringLiteral("Copy text"), QStringLiteral("(off) Retry: can be sent again in "), QStringLiteral("Delete")}},
    };
    std::int64_t id = 100000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t temporary = id;
        const std::int64_t failed = id + 1;
        id += 2;
        played.nextTemporaryId = temporary;
        screen->composer()->field()->setPlainText(QStringLiteral("Hi"));
        screen->composer()->send();
        ASSERT_TRUE(runUntil([&] { return model->rowOf(temporary) >= 0; }));
        push(sendFailed(temporary, failed, "Hi", c.error, c.canRetry, c.retryAfter));
        ASSERT_TRUE(runUntil([&] { return model->rowOf(failed) >= 0; }));
        const int row = model->rowOf(failed);
        const QModelIndex index = model->index(row);
        EXPECT_EQ(model->rowAt(row).mark, DeliveryMark::Failed);
        EXPECT_TRUE(model->rowAt(row).failureText.startsWith(c.words)) << model->rowAt(row).failureText.toStdString();
        EXPECT_TRUE(index.data(Qt::AccessibleTextRole).toString().endsWith(model->rowAt(row).failureText));
        ASSERT_TRUE(runUntil([&] { return screen->view()->isAtBottom(); }));
        const QRect shown = screen->view()->visualRect(index);
        const MessageGeometry parts = screen->view()->messageDelegate()->geometry(shown, index);
        EXPECT_FALSE(parts.failure.isEmpty());
        EXPECT_GE(parts.failure.top(), parts.bubble.bottom()) << "the words stand under the bubble";
        EXPECT_LE(parts.failure.bottom(), shown.bottom() + 1);
        const QStringList menu = contextMenuOf(screen->view(), row);
        ASSERT_EQ(menu.size(), c.menu.size()) << menu.join(QStringLiteral(" | ")).toStdString();
        for (qsizetype i = 0; i < menu.size(); ++i)
            EXPECT_TRUE(menu[i].startsWith(c.menu[i])) << menu[i].toStdString();

        // Pressed all the same (a shortcut, a menu left open), it sends nothing that would fail.
        model->retry(failed);
        drainEvents();
        EXPECT_TRUE(fake.sentOfType("resendMessages").empty());
    }
}

} // namespace
} // namespace corvelle::testing
