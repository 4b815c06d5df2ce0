// SPDX-License-Identifier: GPL-3.0-or-later
// Every log category on, through a whole sign-in and a conversation in the real program, with the
// real bridge over the fake TDLib: the log tells what happened, step by step, and never what the
// user typed or read.
#include "app/messenger_shell.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/conversation/presentation/message_composer.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/data/tdlib_log.h"
#include "support/app_harness.h"
#include "support/fake_tdjson_control.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"
#include "../features/telegram/data/bridge_fixture.h"

#include <QListView>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace corvelle::testing {
namespace {

// What the user types and reads, each distinctive enough that no log line holds it by chance.
const TelegramApiCredentials kLoggedCredentials{12345, "5e1f0c2a9b7d4e3f8a6b1c0d2e4f6a8b"};
const std::string kPhoneTyped = "+44 7700 900461";
const std::string kCode = "73915";
const std::string kPassword = "quokka-lantern-58";
const std::string kHistoryText = "The ledger of the amber fox";
const std::string kReceivedText = "Meet at the blue heron pier";
const std::string kSentText = "Bring the saffron kite";
constexpr std::int64_t kChat = 42;

/// Turns every category of the program on and keeps every line that reaches Qt's message
/// handler, from any thread, as "category: text"; puts the rules and the handler back when it
/// goes.
class FullLog {
public:
    FullLog()
    {
        _current = this;
        _previous = qInstallMessageHandler(&FullLog::_keep);
        QLoggingCategory::setFilterRules(QStringLiteral("corvelle.*=true"));
    }
    ~FullLog()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(_previous);
        _current = nullptr;
    }
    FullLog(const FullLog &) = delete;
    FullLog &operator=(const FullLog &) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(_mutex);
        return _lines;
    }

private:
    static void _keep(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (FullLog *log = _current) {
            std::lock_guard lock(log->_mutex);
            log->_lines.push_back(std::string(context.category ? context.category : "") + ": " + text.toStdString());
        }
    }

    inline static FullLog *_current = nullptr;
    QtMessageHandler _previous = nullptr;
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

Json message(std::int64_t id, bool outgoing, const std::string &text)
{
    return {{"@type", "message"},
            {"id", id},
            {"chat_id", kChat},
            {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", outgoing ? 1 : kChat}}},
            {"is_outgoing", outgoing},
            {"date", 1700000000 + id * 60},
            {"content", {{"@type", "messageText"}, {"text", {{"@type", "formattedText"}, {"text", text}}}}}};
}

/// Pushes TDLib's answer to `request`: `answer`, tied to the request by its "@extra" if it has one.
void answerTo(FakeTdjson &fake, const Json &request, Json answer)
{
    if (const auto extra = request.find("@extra"); extra != request.end())
        answer["@extra"] = *extra;
    fake.pushObject(answer);
}

/// TDLib for an account with a two-step password and one chat, Ann's, whose history is three
/// messages; a sent text comes back as a pending message.
void playAccount(FakeTdjson &fake)
{
    fake.setResponder([&fake, chatsSent = false](const Json &request) mutable {
        const std::string type = request.value("@type", "");
        const auto reply = [&](Json answer) { answerTo(fake, request, std::move(answer)); };
        const std::map<std::string, std::string> nextStates{
            {"setLogVerbosityLevel", "authorizationStateWaitTdlibParameters"},
            {"setTdlibParameters", "authorizationStateWaitPhoneNumber"},
            {"setAuthenticationPhoneNumber", "authorizationStateWaitCode"},
            {"checkAuthenticationCode", "authorizationStateWaitPassword"},
            {"checkAuthenticationPassword", "authorizationStateReady"}};
        if (const auto next = nextStates.find(type); next != nextStates.end()) {
            fake.pushObject(authorizationState(next->second));
            fake.pushObject({{"@type", "updateConnectionState"}, {"state", {{"@type", "connectionStateReady"}}}});
        } else if (type == "loadChats" && chatsSent) {
            return reply({{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
        } else if (type == "loadChats") {
            chatsSent = true;
            fake.pushObject({{"@type", "updateNewChat"},
                             {"chat",
                              {{"@type", "chat"},
                               {"id", kChat},
                               {"type", {{"@type", "chatTypePrivate"}, {"user_id", kChat}}},
                               {"title", "Ann"},
                               {"positions",
                                {{{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", "100"}}}},
                               {"last_message", message(3, false, kHistoryText)}}}});
        } else if (type == "getChatHistory") {
            Json messages = Json::array();
            for (std::int64_t id = request.value("from_message_id", std::int64_t(0)) == 0 ? 3 : 0; id >= 1; --id)
                messages.push_back(message(id, false, kHistoryText));
            return reply({{"@type", "messages"}, {"total_count", messages.size()}, {"messages", messages}});
        } else if (type == "sendMessage") {
            Json pending = message(100000, true, request["input_message_content"]["text"]["text"]);
            pending["sending_state"] = {{"@type", "messageSendingStatePending"}};
            fake.pushObject({{"@type", "updateNewMessage"}, {"message", pending}});
            return reply(pending);
        } else if (type != "openChat" && type != "closeChat" && type != "viewMessages") {
            return;
        }
        reply({{"@type", "ok"}});
    });
}

TEST(LoggingEndToEnd, EveryCategoryOnTellsTheSignInAndTheConversationWithoutASecret)
{
    const bool debugBefore = lcTdlib().isDebugEnabled();
    FakeTdjson fake;
    playAccount(fake);
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    std::optional<FullLog> log(std::in_place);
    std::shared_ptr<TdlibBridge> bridge;
    std::optional<AppHarness> app(std::in_place, AppHarness::Options{.createService = [&] {
                                      bridge = std::make_shared<TdlibBridge>(kLoggedCredentials);
                                      return bridge;
                                  }});

    app->click(QStringLiteral("Continue with Telegram"));
    for (const auto &[form, typed] :
         {std::pair{"form: Phone number", kPhoneTyped}, std::pair{"form: Login code", kCode},
          std::pair{"form: Two-step verification password", kPassword}}) {
        ASSERT_TRUE(runUntil([&] { return shownBody(*app) == form; })) << shownBody(*app).toStdString();
        typeAndContinue(*app, QString::fromStdString(typed));
    }
    ASSERT_TRUE(runUntil([&] { return app->find<QListView>() && app->find<QListView>()->model()->rowCount() == 1; }));

    QListView *list = app->find<QListView>();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ConversationScreen *screen = nullptr;
    ASSERT_TRUE(runUntil([&] {
        screen = app->find<ConversationScreen>();
        return screen && screen->model()->rowCount() == 3 && !screen->model()->isLoading();
    }));
    fake.pushObject({{"@type", "updateNewMessage"}, {"message", message(4, false, kReceivedText)}});
    ASSERT_TRUE(runUntil([&] { return screen->model()->rowOf(4) >= 0; }));
    screen->composer()->field()->setFocus();
    QTest::keyClicks(screen->composer()->field(), QString::fromStdString(kSentText));
    QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return screen->model()->rowOf(100000) >= 0; }));
    // What was typed did reach TDLib: the log had every chance to say it.
    EXPECT_EQ(fake.sentOfType("checkAuthenticationPassword").at(0)["password"], kPassword);
    EXPECT_EQ(fake.sentOfType("sendMessage").at(0)["input_message_content"]["text"]["text"], kSentText);

    if (auto *shell = app->window->findChild<MessengerShell *>())
        shell->closeChat();
    app.reset();
    awaitTask(bridge->dispose());
    fake.interruptReceive();
    EXPECT_TRUE(runUntil([&] { return bridge.use_count() == 1; }));
    bridge.reset();
    const std::vector<std::string> lines = log->lines();
    log.reset();
    EXPECT_EQ(lcTdlib().isDebugEnabled(), debugBefore) << "the rules were put back";

    ASSERT_FALSE(lines.empty());
    std::set<std::string> categories;
    for (const std::string &line : lines)
        categories.insert(line.substr(0, line.find(':')));
    EXPECT_THAT(categories,
                ::testing::IsSupersetOf({"corvelle.tdlib", "corvelle.session", "corvelle.signin", "corvelle.chats",
                                         "corvelle.conversation", "corvelle.app"}));
    // The steps a fault report needs, by name.
    for (const char *step : {"corvelle.tdlib: Sent checkAuthenticationPassword (@extra ",
                             "corvelle.tdlib: Received updateNewMessage", "corvelle.session: Authorization step: Ready",
                             "corvelle.session: Connection: Ready", "corvelle.conversation: Opened chat 42"})
        EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string &line) { return line.starts_with(step); }))
            << step;

    const std::string phoneDigits = "447700900461";
    for (const std::string &secret : {kPhoneTyped, phoneDigits, std::string("7700 900461"), kCode, kPassword,
                                      kLoggedCredentials.apiHash, kHistoryText, kReceivedText, kSentText})
        for (const std::string &line : lines)
            EXPECT_EQ(line.find(secret), std::string::npos) << "the log says \"" << secret << "\": " << line;
}

} // namespace
} // namespace corvelle::testing
