// The whole program in one process: the window, the real bridge and bindings, and the fake
// TDLib library scripted to play a server that signs the user in and lists two chats.
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "support/fake_tdjson_control.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"

#include <QListView>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

const TelegramApiCredentials credentials{12345, "0123456789abcdef0123456789abcdef"};

/// Answers like TDLib would for an account with a two-step password and two chats.
void playTdlib(FakeTdjson &fake)
{
    fake.setResponder([&fake](const Json &request) {
        const std::string type = request.value("@type", "");
        auto reply = [&](Json object) {
            if (request.contains("@extra"))
                object["@extra"] = request["@extra"];
            fake.pushObject(object);
        };
        if (type == "setLogVerbosityLevel") {
            reply({{"@type", "ok"}});
            fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
        } else if (type == "setTdlibParameters") {
            fake.pushObject(authorizationState("authorizationStateWaitPhoneNumber"));
        } else if (type == "setAuthenticationPhoneNumber") {
            fake.pushObject(authorizationState("authorizationStateWaitCode"));
        } else if (type == "checkAuthenticationCode") {
            fake.pushObject(authorizationState("authorizationStateWaitPassword"));
        } else if (type == "checkAuthenticationPassword") {
            fake.pushObject(authorizationState("authorizationStateReady"));
        } else if (type == "getChats") {
            reply({{"@type", "chats"}, {"total_count", 2}, {"chat_ids", {-1001, 42}}});
        } else if (type == "getChat") {
            const bool group = request["chat_id"] == -1001;
            reply({{"@type", "chat"},
                   {"id", request["chat_id"]},
                   {"title", group ? "Project group" : "Ann"},
                   {"last_message", {{"content", {{"@type", group ? "messagePhoto" : "messageText"}, {"text", {{"text", "See you"}}}}}}},
                   {"unread_count", group ? 3 : 0}});
        }
    });
}

TEST(EndToEnd, FromWelcomeThroughSignInToTheChatList)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    FakeTdjson fake;
    playTdlib(fake);

    std::shared_ptr<TdlibBridge> bridge;
    std::optional<AppHarness> app(std::in_place, AppHarness::Options{.createService = [&] {
                                                     bridge = std::make_shared<TdlibBridge>(credentials);
                                                     return bridge;
                                                 }});

    app->click(QStringLiteral("Continue with Telegram"));
    ASSERT_TRUE(runUntil([&] { return shownBody(*app) == "form: Phone number"; })) << shownBody(*app).toStdString();
    app->saveScreenshot(QStringLiteral("e2e-phone"));
    typeAndContinue(*app, QStringLiteral("  +1 555 0100 "));
    ASSERT_TRUE(runUntil([&] { return shownBody(*app) == "form: Login code"; }));
    typeAndContinue(*app, QStringLiteral("24680"));
    ASSERT_TRUE(runUntil([&] { return shownBody(*app) == "form: Two-step verification password"; }));
    typeAndContinue(*app, QStringLiteral(" open sesame"));
    ASSERT_TRUE(runUntil([&] { return app->router().location() == "/main" && app->find<QListView>(); }));
    app->saveScreenshot(QStringLiteral("e2e-chats"));

    QListView *list = app->find<QListView>();
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Project group");
    EXPECT_EQ(list->model()->index(0, 0).data(ChatListModel::PreviewRole).toString(), "messagePhoto");
    EXPECT_EQ(list->model()->index(1, 0).data(ChatListModel::PreviewRole).toString(), "See you");

    app->click(QStringLiteral("Refresh"));
    ASSERT_TRUE(runUntil([&] { return fake.sentOfType("getChat").size() == 4; }));
    app->settle();
    EXPECT_EQ(app->find<QListView>()->model()->rowCount(), 2);

    EXPECT_EQ(fake.sentOfType("setAuthenticationPhoneNumber").at(0)["phone_number"], "+1 555 0100");
    EXPECT_EQ(fake.sentOfType("checkAuthenticationCode").at(0)["code"], "24680");
    EXPECT_EQ(fake.sentOfType("checkAuthenticationPassword").at(0)["password"], " open sesame");
    const Json parameters = fake.sentOfType("setTdlibParameters").at(0);
    std::vector<std::string> keys;
    for (const auto &[key, value] : parameters.items())
        keys.push_back(key);
    EXPECT_THAT(keys, ::testing::ElementsAre("@type", "database_directory", "use_message_database", "use_secret_chats",
                                             "api_id", "api_hash", "system_language_code", "device_model",
                                             "application_version"));
    EXPECT_EQ(fake.sentOfType("getChats").size(), 2u);

    app.reset();
    fake.interruptReceive();
    bridge.reset();
}

} // namespace
} // namespace corvelle::testing
