// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in one process with the fake TDLib playing a signed-in account: a public
// group or channel that the user is not in is found by the search under "Global results", opens
// with its history and a "Join" button, and Join makes the composer come once TDLib says the user
// is in (a channel's members only read).
#include "core/ui/filled_button.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "features/conversation/presentation/chat_join_bar.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/conversation/presentation/message_composer.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "support/bridged_app.h"
#include "support/fake_tdjson_control.h"
#include "support/task.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"
#include "../features/telegram/data/bridge_fixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

constexpr std::int64_t kOwnChat = 42;
constexpr std::int64_t kSupergroup = 77;
constexpr std::int64_t kPublicGroup = -1000000000077;
constexpr std::int64_t kGroupHistory = 30;

Json groupMessage(std::int64_t id)
{
    return {{"@type", "message"},
            {"id", id},
            {"chat_id", kPublicGroup},
            {"sender_id", {{"@type", "messageSenderChat"}, {"chat_id", kPublicGroup}}},
            {"is_outgoing", false},
            {"date", 1700000000 + id * 60},
            {"content",
             {{"@type", "messageText"},
              {"text",
               {{"@type", "formattedText"}, {"text", "Post " + std::to_string(id)}, {"entities", Json::array()}}}}}};
}

/// TDLib's "updateSupergroup" for the public group or channel, with the user's standing in it.
Json publicSupergroup(const char *status, bool channel)
{
    return {{"@type", "updateSupergroup"},
            {"supergroup",
             {{"@type", "supergroup"},
              {"id", kSupergroup},
              {"usernames",
               {{"@type", "usernames"},
                {"active_usernames", {"rustlovers"}},
                {"disabled_usernames", Json::array()},
                {"editable_username", "rustlovers"}}},
              {"date", 1600000000},
              {"status", {{"@type", status}}},
              {"member_count", 1200},
              {"is_channel", channel}}}};
}

/// Plays TDLib for a signed-in account with one chat of its own, as TDLib does: each new state
/// before the answer that brought it, the public group introduced ("updateSupergroup",
/// "updateNewChat", with no place in any list) before the search names it, one message first from
/// "getChatHistory", and the group's new status before "joinChat"'s "ok".
struct PlayedPublicTdlib {
    FakeTdjson &fake;
    /// A channel rather than a group: joined, its members read and do not write.
    bool channel = false;
    bool chatsSent = false;
    bool historyServed = false;

    void play()
    {
        fake.setResponder([this](const Json &request) {
            const std::string type = request.value("@type", "");
            if (type == "setLogVerbosityLevel") {
                fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
                return reply(request, {{"@type", "ok"}});
            }
            if (type == "setTdlibParameters") {
                fake.pushObject({{"@type", "updateConnectionState"}, {"state", {{"@type", "connectionStateReady"}}}});
                fake.pushObject(authorizationState("authorizationStateReady"));
                return reply(request, {{"@type", "ok"}});
            }
            if (type == "loadChats")
                return loadChats(request);
            if (type == "searchChats" || type == "searchChatsOnServer")
                return reply(request, {{"@type", "chats"}, {"total_count", 0}, {"chat_ids", Json::array()}});
            if (type == "searchPublicChats") {
                fake.pushObject(publicSupergroup("chatMemberStatusLeft", channel));
                fake.pushObject(publicChat());
                return reply(request, {{"@type", "chats"}, {"total_count", 1}, {"chat_ids", {kPublicGroup}}});
            }
            if (type == "searchPublicChat")
                // No chat has the username as typed: the server's refusal, as TDLib passes it on.
                return reply(request, {{"@type", "error"}, {"code", 400}, {"message", "USERNAME_NOT_OCCUPIED"}});
            if (type == "searchMessages")
                return reply(
                    request,
                    {{"@type", "foundMessages"}, {"total_count", 0}, {"messages", Json::array()}, {"next_offset", ""}});
            if (type == "getChatHistory")
                return reply(request, historyPage(request));
            if (type == "getSupergroupFullInfo")
                return reply(request, {{"@type", "supergroupFullInfo"}, {"member_count", 1200}});
            if (type == "joinChat") {
                fake.pushObject(publicSupergroup("chatMemberStatusMember", channel));
                return reply(request, {{"@type", "ok"}});
            }
            if (type == "close") {
                fake.pushObject(authorizationState("authorizationStateClosing"));
                fake.pushObject(authorizationState("authorizationStateClosed"));
                return reply(request, {{"@type", "ok"}});
            }
            if (type == "setOption" || type == "openChat" || type == "closeChat" || type == "viewMessages"
                || type == "downloadFile" || type == "setChatDraftMessage")
                reply(request, {{"@type", "ok"}});
        });
    }

    void reply(const Json &request, Json answer)
    {
        if (request.contains("@extra"))
            answer["@extra"] = request["@extra"];
        fake.pushObject(answer);
    }

    Json publicChat() const
    {
        return {{"@type", "updateNewChat"},
                {"chat",
                 {{"@type", "chat"},
                  {"id", kPublicGroup},
                  {"type", {{"@type", "chatTypeSupergroup"}, {"supergroup_id", kSupergroup}, {"is_channel", channel}}},
                  {"title", "Rust Lovers"},
                  {"positions", Json::array()},
                  {"last_message", groupMessage(kGroupHistory)},
                  {"unread_count", 0},
                  {"last_read_inbox_message_id", 0}}}};
    }

    void loadChats(const Json &request)
    {
        if (chatsSent)
            return reply(request, {{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
        chatsSent = true;
        fake.pushObject({{"@type", "updateNewChat"},
                         {"chat",
                          {{"@type", "chat"},
                           {"id", kOwnChat},
                           {"type", {{"@type", "chatTypePrivate"}, {"user_id", kOwnChat}}},
                           {"title", "Ann Lee"},
                           {"positions",
                            {{{"@type", "chatPosition"},
                              {"list", {{"@type", "chatListMain"}}},
                              {"order", "100"},
                              {"is_pinned", false}}}}}}});
        reply(request, {{"@type", "ok"}});
    }

    /// One message first, then the page asked for.
    Json historyPage(const Json &request)
    {
        const std::int64_t from = request.value("from_message_id", std::int64_t(0));
        const int limit = historyServed ? request.value("limit", 1) : 1;
        historyServed = true;
        Json messages = Json::array();
        if (request.value("chat_id", std::int64_t(0)) == kPublicGroup)
            for (std::int64_t id = from == 0 ? kGroupHistory : from - 1; id >= 1 && int(messages.size()) < limit; --id)
                messages.push_back(groupMessage(id));
        return {{"@type", "messages"}, {"total_count", messages.size()}, {"messages", messages}};
    }
};

class PublicSearchEndToEnd : public BridgedAppTest {
protected:
    void start()
    {
        played.play();
        startApp();
    }

    static QStringList titlesIn(QListView *view)
    {
        QStringList shown;
        for (int row = 0; view && row < view->model()->rowCount(); ++row)
            shown << view->model()->index(row, 0).data().toString();
        return shown;
    }

    /// Searches for "rustlover" as a user types it, and opens the first global result with Enter:
    /// the conversation, once its history has come.
    ConversationScreen *findAndOpen()
    {
        const auto mainList = [&] { return app->find<QListView>(QString::fromLatin1(ChatListScreen::kBarTitle)); };
        if (!runUntil([&] { return titlesIn(mainList()) == QStringList{"Ann Lee"}; }))
            return nullptr;
        auto *field = app->find<QLineEdit>(QStringLiteral("Search chats"));
        if (!field)
            return nullptr;
        field->setFocus(Qt::ShortcutFocusReason);
        // Typed into the field itself: the key events go straight to it, as the focused field's
        // would, whatever another window of the process holds (a popup or a modal dialog that an
        // earlier case left would take QTest's spontaneous ones).
        for (const QChar letter : QStringLiteral("rustlover")) {
            const auto key = Qt::Key(Qt::Key_A + (letter.unicode() - 'a'));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(letter));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(letter));
            QCoreApplication::sendEvent(field, &press);
            QCoreApplication::sendEvent(field, &release);
        }
        QListView *results = nullptr;
        const bool found = runUntil([&] {
            results = app->find<QListView>(QStringLiteral("Search results"));
            return results && titlesIn(results).mid(0, 2) == (QStringList{"Global results", "Rust Lovers"});
        });
        EXPECT_TRUE(found) << "field: " << field->text().toStdString()
                           << "; rows: " << titlesIn(results).join(", ").toStdString()
                           << "; searchPublicChats sent: " << fake.sentOfType("searchPublicChats").size();
        if (!found)
            return nullptr;
        QTest::keyClick(field, Qt::Key_Return);
        ConversationScreen *screen = nullptr;
        runUntil([&] {
            screen = app->find<ConversationScreen>();
            return screen && screen->chatId() == kPublicGroup && screen->model()->rowCount() > 1;
        });
        return screen && screen->chatId() == kPublicGroup && screen->model()->rowCount() > 1 ? screen : nullptr;
    }

    PlayedPublicTdlib played{fake};
};

TEST_F(PublicSearchEndToEnd, APublicGroupFoundByNameOpensWithItsHistoryAndJoinBringsTheComposer)
{
    start();
    ConversationScreen *screen = findAndOpen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(fake.sentOfType("searchPublicChats").size(), 1u);
    EXPECT_EQ(fake.sentOfType("searchPublicChats")[0]["query"], "rustlover");
    EXPECT_EQ(fake.sentOfType("searchPublicChat").size(), 1u) << "the text has a username's form";
    EXPECT_FALSE(app->visibleTexts().join(" ").contains("Could not")) << "an unknown username is no error";
    EXPECT_TRUE(screen->joinBar()->isVisibleTo(screen));
    EXPECT_EQ(screen->joinBar()->button()->label(), QStringLiteral("Join"));
    EXPECT_FALSE(screen->composer()->isVisibleTo(screen));

    QTest::mouseClick(screen->joinBar()->button(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return screen->composer()->isVisibleTo(screen); }));
    const std::vector<Json> joins = fake.sentOfType("joinChat");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]["chat_id"], kPublicGroup);
    EXPECT_FALSE(screen->joinBar()->isVisibleTo(screen));
}

TEST_F(PublicSearchEndToEnd, APublicChannelFoundByNameOpensWithItsPostsAndOnceJoinedIsReadOnly)
{
    played.channel = true;
    start();
    ConversationScreen *screen = findAndOpen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->joinBar()->isVisibleTo(screen));
    EXPECT_EQ(screen->joinBar()->button()->label(), QStringLiteral("Join"));
    EXPECT_FALSE(screen->composer()->isVisibleTo(screen));

    QTest::mouseClick(screen->joinBar()->button(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !screen->joinBar()->isVisibleTo(screen); }));
    ASSERT_EQ(fake.sentOfType("joinChat").size(), 1u);
    EXPECT_FALSE(screen->composer()->isVisibleTo(screen)) << "a channel's members read; its admins write";
}

} // namespace
} // namespace corvelle::testing
