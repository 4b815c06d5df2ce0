// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in one process with the fake TDLib playing a signed-in account whose network
// comes and goes: the chat list and a history that wait for it, the "@" badge of a mention read
// elsewhere, and the online status that follows the window. Requests wait on the scope's clock,
// which the tests move.
#include "app/shutdown.h"
#include "core/ui/status_line.h"
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "support/bridged_app.h"
#include "support/fake_tdjson_control.h"
#include "support/task.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"
#include "../features/telegram/data/bridge_fixture.h"

#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kAnn = 42;
constexpr std::int64_t kGroup = -1001;
constexpr int kHistory = 60;

Json connectionState(const char *state)
{
    return {{"@type", "updateConnectionState"}, {"state", {{"@type", state}}}};
}

Json textMessage(std::int64_t chatId, std::int64_t id)
{
    return {{"@type", "message"},
            {"id", id},
            {"chat_id", chatId},
            {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", kAnn}}},
            {"is_outgoing", false},
            {"date", 1700000000 + id * 60},
            {"content",
             {{"@type", "messageText"},
              {"text",
               {{"@type", "formattedText"}, {"text", "Message " + std::to_string(id)}, {"entities", Json::array()}}}}}};
}

Json newChat(std::int64_t id, const char *title, std::int64_t order, int unreadMentions = 0)
{
    return {{"@type", "updateNewChat"},
            {"chat",
             {{"@type", "chat"},
              {"id", id},
              {"type",
               id > 0 ? Json{{"@type", "chatTypePrivate"}, {"user_id", id}}
                      : Json{{"@type", "chatTypeSupergroup"}, {"supergroup_id", -id}, {"is_channel", false}}},
              {"title", title},
              {"positions",
               {{{"@type", "chatPosition"},
                 {"list", {{"@type", "chatListMain"}}},
                 {"order", std::to_string(order)},
                 {"is_pinned", false}}}},
              {"last_message", textMessage(id, kHistory)},
              {"unread_count", unreadMentions},
              {"unread_mention_count", unreadMentions},
              {"last_read_inbox_message_id", kHistory - unreadMentions}}}};
}

/// Plays TDLib for a signed-in account as TDLib does: each new state before the "ok" of the
/// request that brought it, a chat introduced by "updateNewChat" before anything names it, and
/// one message first from "getChatHistory", from what it holds. While `online` is off, a request
/// that needs Telegram ("loadChats", a later "getChatHistory") is kept unanswered, as TDLib keeps
/// it: the test answers it with `answerHeld`. What the fake cannot play: TDLib itself would
/// answer the kept requests once it reconnects, and would send the chats that it holds from its
/// database; here the test says when and what.
struct PlayedTdlib {
    FakeTdjson &fake;
    bool online = true;
    /// "Ready" comes only once the test says so (holdSignIn off).
    bool holdSignIn = false;
    bool chatsSent = false;
    bool historyServed = false;
    std::vector<Json> held;

    void play()
    {
        fake.setResponder([this](const Json &request) {
            const std::string type = request.value("@type", "");
            if (type == "setLogVerbosityLevel") {
                fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
                return reply(request, {{"@type", "ok"}});
            }
            if (type == "setTdlibParameters") {
                fake.pushObject(connectionState(online ? "connectionStateReady" : "connectionStateWaitingForNetwork"));
                if (!holdSignIn)
                    fake.pushObject(authorizationState("authorizationStateReady"));
                return reply(request, {{"@type", "ok"}});
            }
            if (type == "loadChats")
                return loadChats(request);
            if (type == "getChatHistory")
                return history(request);
            if (type == "close") {
                fake.pushObject(authorizationState("authorizationStateClosing"));
                fake.pushObject(authorizationState("authorizationStateClosed"));
                return reply(request, {{"@type", "ok"}});
            }
            if (type == "setOption" || type == "openChat" || type == "closeChat" || type == "viewMessages"
                || type == "downloadFile")
                reply(request, {{"@type", "ok"}});
        });
    }

    void reply(const Json &request, Json answer)
    {
        if (request.contains("@extra"))
            answer["@extra"] = request["@extra"];
        fake.pushObject(answer);
    }

    void loadChats(const Json &request)
    {
        if (chatsSent)
            return reply(request, {{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
        // The chats that TDLib holds come first, whether or not it can reach Telegram.
        fake.pushObject(newChat(kAnn, "Ann Lee", 200, 1));
        if (!online)
            return held.push_back(request);
        chatsSent = true;
        fake.pushObject(newChat(kGroup, "Project group", 100));
        reply(request, {{"@type", "ok"}});
    }

    /// TDLib's answer to "getChatHistory" from `from` back: one message the first time, then
    /// `limit` of them.
    Json historyPage(const Json &request)
    {
        const std::int64_t from = request.value("from_message_id", std::int64_t(0));
        const int limit = historyServed ? request.value("limit", 1) : 1;
        historyServed = true;
        Json messages = Json::array();
        for (std::int64_t id = from == 0 ? kHistory : from - 1; id >= 1 && int(messages.size()) < limit; --id)
            messages.push_back(textMessage(kAnn, id));
        return {{"@type", "messages"}, {"total_count", messages.size()}, {"messages", messages}};
    }

    void history(const Json &request)
    {
        if (!online && historyServed)
            return held.push_back(request);
        reply(request, historyPage(request));
    }

    /// The network is back: the connection is ready, and every kept request is answered.
    void comeOnline()
    {
        online = true;
        fake.pushObject(connectionState("connectionStateReady"));
        for (const Json &request : std::exchange(held, {})) {
            if (request["@type"] == "loadChats")
                loadChats(request);
            else
                history(request);
        }
    }
};

class NetworkEndToEnd : public BridgedAppTest {
protected:
    /// Opens the signed-in window; the bridge's requests wait on the scope's clock.
    void start()
    {
        played.play();
        startApp();
    }

    /// The main list's view, when it shows.
    QListView *list() const { return app->find<QListView>(QString::fromLatin1(ChatListScreen::kBarTitle)); }
    QStringList titles() const
    {
        QStringList shown;
        if (QListView *view = list())
            for (int row = 0; row < view->model()->rowCount(); ++row)
                shown << view->model()->index(row, 0).data().toString();
        return shown;
    }
    /// Moves the scope's clock, on which the requests wait, a second at a time.
    void wait(std::chrono::seconds span)
    {
        for (auto waited = 0s; waited < span; waited += 1s) {
            app->clock.advance(1s);
            drainEvents();
        }
    }
    bool errorShown() const
    {
        const QStringList texts = app->visibleTexts();
        return std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains("Could not"); });
    }

    PlayedTdlib played{fake};
};

TEST_F(NetworkEndToEnd, AListThatWaitsForTheNetworkKeepsItsChatsAndFillsInWithoutAnError)
{
    played.online = false;
    start();
    // What TDLib holds shows while the first load waits, under the line that says why.
    ASSERT_TRUE(runUntil([&] { return titles() == QStringList{"Ann Lee"}; })) << titles().join(", ").toStdString();
    auto *model = qobject_cast<ChatListModel *>(list()->model());
    ASSERT_NE(model, nullptr);
    QSignalSpy failed(model->loader(), &ChatListLoader::loadFailed);
    EXPECT_TRUE(app->visibleTexts().contains(QStringLiteral("Waiting for network…")))
        << app->visibleTexts().join(" | ").toStdString();

    const std::size_t loads = fake.sentOfType("loadChats").size();
    wait(15s);
    EXPECT_EQ(titles(), QStringList{"Ann Lee"});
    EXPECT_FALSE(errorShown()) << app->visibleTexts().join(" | ").toStdString();
    EXPECT_EQ(failed.count(), 0) << "the load waits for the network rather than failing by the clock";
    EXPECT_EQ(fake.sentOfType("loadChats").size(), loads) << "nothing failed by the clock and asked again";

    played.comeOnline();
    ASSERT_TRUE(runUntil([&] {
        return titles() == QStringList({"Ann Lee", "Project group"});
    })) << titles().join(", ").toStdString();
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(NetworkEndToEnd, AHistoryOpenedWhileConnectingFillsInOnceTheNetworkIsBack)
{
    start();
    ASSERT_TRUE(runUntil([&] { return titles().size() == 2; }));
    played.online = false;
    fake.pushObject(connectionState("connectionStateConnecting"));
    QListView *view = list();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ConversationScreen *screen = nullptr;
    // TDLib gives the one message it holds, and keeps the request for the rest.
    ASSERT_TRUE(runUntil([&] {
        screen = app->find<ConversationScreen>();
        return screen && screen->model()->rowCount() == 1 && played.held.size() == 1;
    }));

    wait(15s);
    EXPECT_EQ(screen->model()->rowCount(), 1);
    EXPECT_TRUE(screen->model()->isLoading()) << "the load still waits for its answer";
    EXPECT_EQ(fake.sentOfType("getChatHistory").size(), 2u) << "nothing failed by the clock and asked again";

    played.comeOnline();
    ASSERT_TRUE(runUntil([&] { return screen->model()->rowCount() > 20 && !screen->model()->isLoading(); }))
        << screen->model()->rowCount();
    EXPECT_EQ(screen->model()->rowAt(screen->model()->rowCount() - 1).message.id, kHistory);
    EXPECT_FALSE(errorShown());
}

TEST_F(NetworkEndToEnd, TheMentionBadgeGoesWhenTheMentionIsReadElsewhere)
{
    start();
    ASSERT_TRUE(runUntil([&] { return titles().size() == 2; }));
    const auto mentions = [&] { return list()->model()->index(0, 0).data(ChatListModel::UnreadMentionCountRole); };
    ASSERT_EQ(mentions().toInt(), 1);

    // Read on the phone: TDLib says so with updateMessageMentionRead alone.
    fake.pushObject({{"@type", "updateMessageMentionRead"},
                     {"chat_id", kAnn},
                     {"message_id", kHistory},
                     {"unread_mention_count", 0}});
    EXPECT_TRUE(runUntil([&] { return mentions().toInt() == 0; })) << mentions().toInt();
}

/// The values of the "online" option that the program set, in order.
std::vector<bool> onlineValues(const FakeTdjson &fake)
{
    std::vector<bool> values;
    for (const Json &request : fake.sentOfType("setOption"))
        if (request.value("name", "") == "online" && request["value"]["@type"] == "optionValueBoolean")
            values.push_back(request["value"]["value"].get<bool>());
    return values;
}

TEST_F(NetworkEndToEnd, OnlineFollowsTheWindowsActivityWhileSignedIn)
{
    using ::testing::ElementsAre;
    played.holdSignIn = true;
    start();
    ScopeHost *window = app->window.get();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    drainEvents();
    EXPECT_THAT(onlineValues(fake), ElementsAre()) << "nothing before the user is signed in";

    fake.pushObject(authorizationState("authorizationStateReady"));
    ASSERT_TRUE(runUntil([&] { return onlineValues(fake).size() == 1; }));
    EXPECT_THAT(onlineValues(fake), ElementsAre(true));

    // Focus that goes and comes back within a turn of the event loop changes nothing.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(window);
    drainEvents();
    EXPECT_THAT(onlineValues(fake), ElementsAre(true));

    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(runUntil([&] { return onlineValues(fake).size() == 2; }));
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(runUntil([&] { return onlineValues(fake).size() == 3; }));
    EXPECT_THAT(onlineValues(fake), ElementsAre(true, false, true));

    // The exit says offline before TDLib closes.
    fake.clearSent();
    EXPECT_EQ(shutDown(std::move(app->window), 10s), ClientClose::Closed);
    std::vector<std::string> order;
    for (const Json &request : fake.sent())
        order.push_back(request.value("@type", "") == "setOption" ? "online " + request["value"]["value"].dump()
                                                                  : request.value("@type", ""));
    EXPECT_THAT(order, ::testing::IsSupersetOf({"online false", "close"}));
    const auto offline = std::find(order.begin(), order.end(), "online false");
    EXPECT_LT(offline, std::find(order.begin(), order.end(), "close")) << ::testing::PrintToString(order);
}

} // namespace
} // namespace corvelle::testing
