// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in one process: the window, the real bridge and bindings, and the fake
// TDLib library scripted to play a server that signs the user in and lists two chats.
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "core/async/background_work.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "core/ui/status_line.h"
#include "support/fake_tdjson_control.h"
#include "support/qr_decode.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"
#include "../features/telegram/data/bridge_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTabBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <set>

namespace corvelle::testing {
namespace {

const TelegramApiCredentials kCredentials{12345, "0123456789abcdef0123456789abcdef"};

/// Closes the window whatever still waits for an answer, as a user may: the bridge's disposal
/// ends what waits, and then nothing holds the bridge (and its receive thread) past the test.
void closeWindowAndBridge(std::optional<AppHarness> &app, std::shared_ptr<TdlibBridge> &bridge, FakeTdjson &fake)
{
    app.reset();
    awaitTask(bridge->dispose());
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
    fake.interruptReceive();
    EXPECT_TRUE(runUntil([&] { return bridge.use_count() == 1; }));
    bridge.reset();
}

/// Answers like TDLib would for an account with a two-step password and two chats, in TDLib's
/// order: a request's new authorization state comes before its "ok".
void playTdlib(FakeTdjson &fake)
{
    fake.setResponder([&fake, chatsSent = false](const Json &request) mutable {
        const std::string type = request.value("@type", "");
        auto reply = [&](Json object) {
            if (request.contains("@extra"))
                object["@extra"] = request["@extra"];
            fake.pushObject(object);
        };
        if (type == "setLogVerbosityLevel") {
            fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
            reply({{"@type", "ok"}});
        } else if (type == "setTdlibParameters") {
            fake.pushObject(authorizationState("authorizationStateWaitPhoneNumber"));
            reply({{"@type", "ok"}});
        } else if (type == "setAuthenticationPhoneNumber") {
            fake.pushObject(authorizationState("authorizationStateWaitCode"));
            reply({{"@type", "ok"}});
        } else if (type == "checkAuthenticationCode") {
            fake.pushObject(authorizationState("authorizationStateWaitPassword"));
            reply({{"@type", "ok"}});
        } else if (type == "checkAuthenticationPassword") {
            fake.pushObject(authorizationState("authorizationStateReady"));
            reply({{"@type", "ok"}});
        } else if (type == "setOption") {
            reply({{"@type", "ok"}});
        } else if (type == "loadChats") {
            // TDLib sends the chats before it answers, and says 404 once all are there.
            if (chatsSent)
                return reply({{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
            chatsSent = true;
            fake.pushObject(
                {{"@type", "updateNewChat"},
                 {"chat",
                  {{"@type", "chat"},
                   {"id", -1001},
                   {"type", {{"@type", "chatTypeBasicGroup"}, {"basic_group_id", 1001}}},
                   {"title", "Project group"},
                   {"positions",
                    {{{"@type", "chatPosition"},
                      {"list", {{"@type", "chatListMain"}}},
                      {"order", "200"},
                      {"is_pinned", false}}}},
                   {"last_message",
                    {{"@type", "message"},
                     {"id", 5},
                     {"chat_id", -1001},
                     {"date", 1700000000},
                     {"content",
                      {{"@type", "messagePhoto"}, {"caption", {{"@type", "formattedText"}, {"text", ""}}}}}}},
                   {"unread_count", 3}}}});
            fake.pushObject(
                {{"@type", "updateNewChat"},
                 {"chat",
                  {{"@type", "chat"},
                   {"id", 42},
                   {"type", {{"@type", "chatTypePrivate"}, {"user_id", 42}}},
                   {"title", "Ann"},
                   {"positions",
                    {{{"@type", "chatPosition"},
                      {"list", {{"@type", "chatListMain"}}},
                      {"order", "100"},
                      {"is_pinned", false}}}},
                   {"last_message",
                    {{"@type", "message"},
                     {"id", 9},
                     {"chat_id", 42},
                     {"date", 1700000000},
                     {"content",
                      {{"@type", "messageText"}, {"text", {{"@type", "formattedText"}, {"text", "See you"}}}}}}},
                   {"unread_count", 0}}}});
            reply({{"@type", "ok"}});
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
                                      bridge = std::make_shared<TdlibBridge>(kCredentials);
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

    // The list shows chats as TDLib reports them, while its first load still waits.
    QListView *list = app->find<QListView>();
    ASSERT_TRUE(runUntil([&] { return list->model()->rowCount() == 2; })) << list->model()->rowCount();
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Project group");
    EXPECT_EQ(list->model()->index(0, 0).data(ChatListModel::PreviewRole).toString(), "Photo");
    EXPECT_EQ(list->model()->index(1, 0).data(ChatListModel::PreviewRole).toString(), "See you");

    // Two chats do not fill the view: the screen asks for more at once, and TDLib has no more.
    // Refresh then asks again, in the same view. Waiting for each answer ends the test with no
    // request still waiting.
    const auto answered = [&](std::size_t loads) {
        return runUntil([&] {
            return fake.sentOfType("loadChats").size() == loads && TdlibBridgeTestAccess::pendingRequests(*bridge) == 0;
        });
    };
    ASSERT_TRUE(answered(2));
    app->click(QStringLiteral("Refresh"));
    ASSERT_TRUE(answered(3));
    EXPECT_EQ(app->find<QListView>(), list);
    EXPECT_EQ(list->model()->rowCount(), 2);

    EXPECT_EQ(fake.sentOfType("setAuthenticationPhoneNumber").at(0)["phone_number"], "+1 555 0100");
    EXPECT_EQ(fake.sentOfType("checkAuthenticationCode").at(0)["code"], "24680");
    EXPECT_EQ(fake.sentOfType("checkAuthenticationPassword").at(0)["password"], " open sesame");
    Json parameters = fake.sentOfType("setTdlibParameters").at(0);
    EXPECT_TRUE(parameters.contains("@extra")) << "a request whose answer is awaited";
    parameters.erase("@extra");
    std::vector<std::string> keys;
    for (const auto &[key, value] : parameters.items())
        keys.push_back(key);
    EXPECT_THAT(keys,
                ::testing::ElementsAre("@type", "database_directory", "use_message_database", "use_secret_chats",
                                       "api_id", "api_hash", "system_language_code", "device_model",
                                       "application_version"));
    Json load = fake.sentOfType("loadChats").at(0);
    load.erase("@extra");
    EXPECT_EQ(load, Json({{"@type", "loadChats"}, {"chat_list", {{"@type", "chatListMain"}}}, {"limit", 50}}));

    // The title counts the main list's unread unmuted chats while the signed-in page shows, and
    // is the program's name alone once the page has gone.
    EXPECT_EQ(app->window->windowTitle(), "Corvelle");
    const auto unreadChats = [&](const char *list, int unmuted) {
        fake.pushObject({{"@type", "updateUnreadChatCount"},
                         {"chat_list", {{"@type", list}}},
                         {"total_count", 2},
                         {"unread_count", 2},
                         {"unread_unmuted_count", unmuted},
                         {"marked_as_unread_count", 0},
                         {"marked_as_unread_unmuted_count", 0}});
    };
    unreadChats("chatListMain", 1);
    EXPECT_TRUE(runUntil([&] { return app->window->windowTitle() == "Corvelle (1)"; }))
        << app->window->windowTitle().toStdString();
    unreadChats("chatListArchive", 5);
    unreadChats("chatListMain", 0);
    EXPECT_TRUE(runUntil([&] { return app->window->windowTitle() == "Corvelle"; }))
        << app->window->windowTitle().toStdString();
    unreadChats("chatListMain", 2);
    ASSERT_TRUE(runUntil([&] { return app->window->windowTitle() == "Corvelle (2)"; }));
    app->router().go(QStringLiteral("/welcome"));
    EXPECT_TRUE(runUntil([&] { return !app->find<QListView>() && app->window->windowTitle() == "Corvelle"; }))
        << app->window->windowTitle().toStdString();

    app.reset();
    fake.interruptReceive();
    bridge.reset();
}

TEST(EndToEnd, ARefusedStartSaysWhyAndTryAgainStartsANewClient)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    FakeTdjson fake;
    const std::string refusal = "Valid api_id must be provided. Can be obtained at https://my.telegram.org";
    // The first client refuses its parameters; the next takes them.
    fake.setResponder([&fake, &refusal, clients = 0](const Json &request) mutable {
        const std::string type = request.value("@type", "");
        if (type == "setLogVerbosityLevel" && !request.contains("@extra")) {
            ++clients;
            fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
        } else if (type == "setTdlibParameters") {
            if (clients == 1) {
                fake.pushObject(
                    {{"@type", "error"}, {"code", 400}, {"message", refusal}, {"@extra", request["@extra"]}});
                return;
            }
            fake.pushObject({{"@type", "ok"}, {"@extra", request["@extra"]}});
            fake.pushObject(authorizationState("authorizationStateWaitPhoneNumber"));
        } else if (type == "close") {
            fake.pushObject(authorizationState("authorizationStateClosing"));
            fake.pushObject(authorizationState("authorizationStateClosed"));
        }
    });

    // Made and let go of as the program's provider does: the refused client is closed, and its
    // receive loop ends with its bridge.
    std::vector<std::shared_ptr<TdlibBridge>> bridges;
    const auto prepareScope = [&](ServiceScope &scope) {
        scope.overrideWith(telegramServiceProvider, [&](CreationContext &context) -> std::shared_ptr<TelegramService> {
            auto bridge = std::make_shared<TdlibBridge>(kCredentials);
            bridges.push_back(bridge);
            context.onDispose([bridge] { releaseTdlibBridge(bridge); });
            return bridge;
        });
    };
    std::optional<AppHarness> app(
        std::in_place, AppHarness::Options{.initialRoute = QStringLiteral("/auth"), .prepareScope = prepareScope});
    const QString failure = QStringLiteral("Failed to start TDLib: ") + QString::fromStdString(refusal);
    ASSERT_TRUE(runUntil([&] { return shownBody(*app) == failure; })) << shownBody(*app).toStdString();
    app->saveScreenshot(QStringLiteral("e2e-start-refused"));
    EXPECT_EQ(fake.clientsCreated(), 1);
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridges.at(0)), 0u);

    app->click(QStringLiteral("Try again"));
    ASSERT_TRUE(runUntil([&] { return shownBody(*app) == "form: Phone number"; }))
        << shownBody(*app).toStdString() << "; " << bridges.size() << " bridges; "
        << ::testing::PrintToString(fake.sentTexts());
    EXPECT_EQ(fake.clientsCreated(), 2);
    EXPECT_EQ(bridges.size(), 2u);
    EXPECT_EQ(fake.sentOfType("setTdlibParameters").size(), 2u);
    EXPECT_EQ(fake.sentOfType("close").size(), 1u) << "the refused client is closed, not left inside TDLib";
    EXPECT_EQ(bridges[0]->session()->state().authorization.step, AuthorizationStep::Closed);

    app.reset();
    for (const auto &bridge : bridges)
        awaitTask(bridge->dispose());
    fake.interruptReceive();
    bridges.clear();
}

/// Plays TDLib for a signed-in account with `count` chats: "loadChats" sends the next page of
/// them (the request's limit) before its "ok", and 404 once all are sent; "downloadFile" gives
/// the photo at `photo` at once. Each chat has a photo of its own, file id 1000 + its id.
void playManyChats(FakeTdjson &fake, int count, QString photo)
{
    fake.setResponder([&fake, count, photo, sent = 0](const Json &request) mutable {
        const std::string type = request.value("@type", "");
        auto reply = [&](Json object) {
            object["@extra"] = request["@extra"];
            fake.pushObject(object);
        };
        if (type == "loadChats") {
            if (sent == count)
                return reply({{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
            for (const int end = std::min(count, sent + request.value("limit", 1)); sent < end;) {
                const int id = ++sent;
                fake.pushObject(
                    {{"@type", "updateNewChat"},
                     {"chat",
                      {{"@type", "chat"},
                       {"id", id},
                       {"type", {{"@type", "chatTypePrivate"}, {"user_id", id}}},
                       {"title", "Chat " + std::to_string(id)},
                       {"photo", {{"@type", "chatPhotoInfo"}, {"small", {{"@type", "file"}, {"id", 1000 + id}}}}},
                       {"positions",
                        {{{"@type", "chatPosition"},
                          {"list", {{"@type", "chatListMain"}}},
                          {"order", std::to_string(10000 - id)}}}},
                       {"last_message",
                        {{"@type", "message"},
                         {"id", 1},
                         {"chat_id", id},
                         {"date", 1700000000},
                         {"content",
                          {{"@type", "messageText"},
                           {"text", {{"@type", "formattedText"}, {"text", "Hello " + std::to_string(id)}}}}}}}}}});
            }
            reply({{"@type", "ok"}});
        } else if (type == "downloadFile") {
            const Json file = {
                {"@type", "file"},
                {"id", request["file_id"]},
                {"size", 100},
                {"local", {{"@type", "localFile"}, {"path", photo.toStdString()}, {"is_downloading_completed", true}}}};
            fake.pushObject({{"@type", "updateFile"}, {"file", file}});
            reply(file);
        }
    });
}

TEST(EndToEnd, TheChatListFollowsTdlibWhileItShows)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QString photo = dataHome.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(green.save(photo));
    FakeTdjson fake;
    constexpr int count = 130;
    playManyChats(fake, count, photo);

    std::shared_ptr<TdlibBridge> bridge;
    std::optional<AppHarness> app(std::in_place,
                                  AppHarness::Options{.initialRoute = QStringLiteral("/main"), .createService = [&] {
                                                          bridge = std::make_shared<TdlibBridge>(kCredentials);
                                                          follow(bridge->initialize());
                                                          return bridge;
                                                      }});
    ASSERT_TRUE(runUntil([&] { return app->find<QListView>() && app->find<QListView>()->model()->rowCount() > 0; }));
    QListView *list = app->find<QListView>();
    QAbstractItemModel *model = list->model();

    // Scrolled to its end again and again, the list loads every chat, and then asks no more.
    ASSERT_TRUE(runUntil([&] {
        list->scrollToBottom();
        return model->rowCount() == count && TdlibBridgeTestAccess::pendingRequests(*bridge) == 0
            && fake.sentOfType("loadChats").size() == 4;
    })) << model->rowCount()
        << " rows after " << fake.sentOfType("loadChats").size() << " loads";
    list->scrollToTop();
    list->scrollToBottom();
    drainEvents();
    EXPECT_EQ(fake.sentOfType("loadChats").size(), 4u) << "50, 50, 30, then 404";
    EXPECT_EQ(model->index(count - 1, 0).data().toString(), "Chat 130");

    // A new message moves its chat to the top, with its preview and unread count, without Refresh.
    fake.pushObject(
        {{"@type", "updateChatLastMessage"},
         {"chat_id", 77},
         {"last_message",
          {{"@type", "message"},
           {"id", 2},
           {"chat_id", 77},
           {"date", 1700000500},
           {"content", {{"@type", "messageText"}, {"text", {{"@type", "formattedText"}, {"text", "Are you in?"}}}}}}},
         {"positions", {{{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", "20000"}}}}});
    fake.pushObject(
        {{"@type", "updateChatReadInbox"}, {"chat_id", 77}, {"last_read_inbox_message_id", 1}, {"unread_count", 1}});
    ASSERT_TRUE(runUntil([&] { return model->index(0, 0).data(ChatListModel::UnreadCountRole).value<qint64>() == 1; }));
    EXPECT_EQ(model->index(0, 0).data().toString(), "Chat 77");
    EXPECT_EQ(model->index(0, 0).data(ChatListModel::PreviewRole).toString(), "Are you in?");
    EXPECT_EQ(model->rowCount(), count);

    // A chat whose order becomes 0 leaves the list.
    fake.pushObject({{"@type", "updateChatPosition"},
                     {"chat_id", 1},
                     {"position", {{"@type", "chatPosition"}, {"list", {{"@type", "chatListMain"}}}, {"order", "0"}}}});
    ASSERT_TRUE(runUntil([&] { return model->rowCount() == count - 1; }));
    EXPECT_EQ(model->index(1, 0).data().toString(), "Chat 2");

    // The rows on show download their photos; a photo shows once its file update is in.
    list->scrollToTop();
    ASSERT_TRUE(runUntil([&] {
        const QImage avatar = model->index(0, 0).data(ChatListModel::AvatarRole).value<QImage>();
        return !avatar.isNull() && avatar.pixelColor(0, 0) == QColor(Qt::green);
    }));
    const auto downloads = fake.sentOfType("downloadFile");
    ASSERT_FALSE(downloads.empty());
    const auto downloaded = [&](int fileId) {
        return std::any_of(downloads.begin(), downloads.end(), [&](const Json &r) { return r["file_id"] == fileId; });
    };
    EXPECT_TRUE(downloaded(1077));
    // The list was only ever shown at its top and its ends while it grew: the rows between were
    // never painted, and their photos are not downloaded.
    EXPECT_FALSE(downloaded(1025));
    EXPECT_LT(downloads.size(), std::size_t(count / 2));
    app->saveScreenshot(QStringLiteral("e2e-live-list"));

    closeWindowAndBridge(app, bridge, fake);
}

Json chatIn(std::int64_t id, const char *title, Json positions)
{
    return {{"@type", "updateNewChat"},
            {"chat",
             {{"@type", "chat"},
              {"id", id},
              {"type", {{"@type", "chatTypePrivate"}, {"user_id", id}}},
              {"title", title},
              {"positions", std::move(positions)}}}};
}

Json positionIn(Json list, std::int64_t order)
{
    return {
        {"@type", "chatPosition"}, {"list", std::move(list)}, {"order", std::to_string(order)}, {"is_pinned", false}};
}

/// Plays TDLib for an account with a folder "Work" (id 3), two chats in the main list, one of
/// them in the folder too, and one archived chat; the searches find Ann among the user's chats
/// and, on the server, a public chat besides, and one message of Ann's.
void playListsAndSearch(FakeTdjson &fake)
{
    fake.setResponder([&fake, loaded = std::set<std::string>()](const Json &request) mutable {
        const std::string type = request.value("@type", "");
        auto reply = [&](Json object) {
            object["@extra"] = request["@extra"];
            fake.pushObject(object);
        };
        const Json main = {{"@type", "chatListMain"}};
        const Json archive = {{"@type", "chatListArchive"}};
        const Json work = {{"@type", "chatListFolder"}, {"chat_folder_id", 3}};
        if (type == "loadChats") {
            const Json list = request["chat_list"];
            if (!loaded.insert(list.dump()).second)
                return reply({{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
            if (list == main) {
                fake.pushObject(
                    {{"@type", "updateChatFolders"},
                     {"chat_folders",
                      {{{"@type", "chatFolderInfo"},
                        {"id", 3},
                        {"name",
                         {{"@type", "chatFolderName"},
                          {"text", {{"@type", "formattedText"}, {"text", "Work"}, {"entities", Json::array()}}},
                          {"animate_custom_emoji", false}}},
                        {"icon", {{"@type", "chatFolderIcon"}, {"name", "Work"}}},
                        {"color_id", -1},
                        {"is_shareable", false},
                        {"has_my_invite_links", false}}}},
                     {"main_chat_list_position", 0},
                     {"are_tags_enabled", false}});
                fake.pushObject(chatIn(-1001, "Project group", {positionIn(main, 200)}));
                fake.pushObject(chatIn(42, "Ann", {positionIn(main, 100)}));
                fake.pushObject(chatIn(77, "Old friends", {positionIn(archive, 50)}));
                fake.pushObject({{"@type", "updateUnreadChatCount"},
                                 {"chat_list", archive},
                                 {"total_count", 1},
                                 {"unread_count", 1},
                                 {"unread_unmuted_count", 0},
                                 {"marked_as_unread_count", 0},
                                 {"marked_as_unread_unmuted_count", 0}});
            } else if (list == work) {
                fake.pushObject({{"@type", "updateChatPosition"}, {"chat_id", 42}, {"position", positionIn(work, 10)}});
            }
            reply({{"@type", "ok"}});
        } else if (type == "searchChats") {
            reply({{"@type", "chats"}, {"total_count", 1}, {"chat_ids", {42}}});
        } else if (type == "searchChatsOnServer") {
            reply({{"@type", "chats"}, {"total_count", 1}, {"chat_ids", {42}}});
        } else if (type == "searchPublicChats") {
            // TDLib introduces a chat before it names it.
            fake.pushObject(chatIn(500, "Annex news", Json::array()));
            reply({{"@type", "chats"}, {"total_count", 2}, {"chat_ids", {500, 42}}});
        } else if (type == "searchMessages") {
            const Json text = {{"@type", "formattedText"}, {"text", "And then we ran"}, {"entities", Json::array()}};
            reply({{"@type", "foundMessages"},
                   {"total_count", 1},
                   {"messages",
                    {{{"@type", "message"},
                      {"id", 9},
                      {"chat_id", 42},
                      {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", 42}}},
                      {"date", 1700000000},
                      {"content", {{"@type", "messageText"}, {"text", text}}}}}},
                   {"next_offset", ""}});
        }
    });
}

QStringList rowTitles(QListView *view)
{
    QStringList titles;
    for (int row = 0; view && row < view->model()->rowCount(); ++row)
        titles << view->model()->index(row, 0).data().toString();
    return titles;
}

TEST(EndToEnd, AFolderTabTheArchiveAndASearchWithAGlobalResult)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    FakeTdjson fake;
    playListsAndSearch(fake);
    std::shared_ptr<TdlibBridge> bridge;
    std::optional<AppHarness> app(std::in_place,
                                  AppHarness::Options{.initialRoute = QStringLiteral("/main"), .createService = [&] {
                                                          bridge = std::make_shared<TdlibBridge>(kCredentials);
                                                          follow(bridge->initialize());
                                                          return bridge;
                                                      }});
    QApplication::setActiveWindow(app->window.get());
    ASSERT_TRUE(runUntil([&] { return rowTitles(app->find<QListView>()).size() == 3 && app->find<QTabBar>(); }));
    QListView *mainList = app->find<QListView>();
    EXPECT_EQ(rowTitles(mainList), (QStringList{"Archived chats", "Project group", "Ann"}));
    // The archive's count comes with its own update, which may follow the rows.
    EXPECT_TRUE(runUntil(
        [&] { return mainList->model()->index(0, 0).data(ChatListModel::UnreadCountRole).value<qint64>() == 1; }));
    EXPECT_EQ(mainList->model()->index(0, 0).data(ChatListModel::PreviewRole).toString(), "Old friends");
    auto *screen = app->find<ChatListScreen>();
    QObject::disconnect(screen, &ChatListScreen::chatActivated, nullptr, nullptr);
    QSignalSpy opened(screen, &ChatListScreen::chatActivated);

    // The folder's tab: its own list, loaded from TDLib when first shown.
    QTabBar *tabs = app->find<QTabBar>();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Work");
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(runUntil([&] { return rowTitles(app->find<QListView>()) == QStringList{"Ann"}; }));
    EXPECT_NE(app->find<QListView>(), mainList);
    const auto loadedList = [&](const Json &list) {
        const auto loads = fake.sentOfType("loadChats");
        return std::any_of(loads.begin(), loads.end(), [&](const Json &load) { return load["chat_list"] == list; });
    };
    EXPECT_TRUE(loadedList({{"@type", "chatListFolder"}, {"chat_folder_id", 3}}));
    QTest::keyClick(tabs, Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(app->find<QListView>(), mainList);

    // The archive, and back.
    mainList->setFocus(Qt::TabFocusReason);
    mainList->setCurrentIndex(mainList->model()->index(0, 0));
    QTest::keyClick(mainList, Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return rowTitles(app->find<QListView>()) == QStringList{"Old friends"}; }));
    EXPECT_TRUE(loadedList({{"@type", "chatListArchive"}}));
    QTest::keyClick(app->find<QListView>(), Qt::Key_Escape);
    app->settle();
    EXPECT_EQ(app->find<QListView>(), mainList);
    EXPECT_EQ(mainList->currentIndex().row(), 0);

    // A search: the loaded chat at once, then TDLib's, the server's new one under its heading.
    auto *field = app->find<QLineEdit>(QStringLiteral("Search chats"));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(mainList, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("an"));
    ASSERT_TRUE(runUntil([&] {
        return rowTitles(app->find<QListView>())
            == QStringList{"Ann", "Global results", "Annex news", "Messages", "Ann"}
        && TdlibBridgeTestAccess::pendingRequests(*bridge) == 0;
    })) << rowTitles(app->find<QListView>()).join(", ").toStdString();
    Json search = fake.sentOfType("searchChats").at(0);
    search.erase("@extra");
    EXPECT_EQ(search, (Json{{"@type", "searchChats"}, {"query", "an"}, {"limit", 50}}));
    Json onServer = fake.sentOfType("searchChatsOnServer").at(0);
    onServer.erase("@extra");
    EXPECT_EQ(onServer, (Json{{"@type", "searchChatsOnServer"}, {"query", "an"}, {"limit", 50}}));
    Json global = fake.sentOfType("searchPublicChats").at(0);
    global.erase("@extra");
    EXPECT_EQ(global, (Json{{"@type", "searchPublicChats"}, {"query", "an"}}));
    Json messages = fake.sentOfType("searchMessages").at(0);
    messages.erase("@extra");
    EXPECT_EQ(messages,
              (Json{{"@type", "searchMessages"},
                    {"chat_list", nullptr},
                    {"query", "an"},
                    {"offset", ""},
                    {"limit", 50},
                    {"filter", nullptr},
                    {"min_date", 0},
                    {"max_date", 0},
                    {"chat_type_filter", nullptr}}));
    EXPECT_EQ(app->find<QListView>()->model()->index(4, 0).data(ChatListModel::PreviewRole).toString(),
              "And then we ran");
    EXPECT_EQ(fake.sentOfType("searchChats").size(), 1u) << "one search for the two keys";
    QListView *results = app->find<QListView>();
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      results->visualRect(results->model()->index(2, 0)).center());
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(opened.last().at(0).value<ChatId>(), 500);
    app->saveScreenshot(QStringLiteral("e2e-search"));

    closeWindowAndBridge(app, bridge, fake);
}

Json connectionState(const char *state)
{
    return {{"@type", "updateConnectionState"}, {"state", {{"@type", state}}}};
}

/// Answers like TDLib would for a new number: QR code offered, a flood wait, an email address
/// and its code, a wrong login code and then the right one, registration; and the connection
/// coming up meanwhile.
void playNewAccount(FakeTdjson &fake)
{
    fake.setResponder([&fake, phoneTries = 0](const Json &request) mutable {
        const std::string type = request.value("@type", "");
        auto reply = [&](Json object) {
            if (request.contains("@extra"))
                object["@extra"] = request["@extra"];
            fake.pushObject(object);
        };
        auto ok = [&] { reply({{"@type", "ok"}}); };
        auto error = [&](int code, const char *message) {
            reply({{"@type", "error"}, {"code", code}, {"message", message}});
        };
        if (type == "setLogVerbosityLevel") {
            fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
            ok();
        } else if (type == "setTdlibParameters") {
            fake.pushObject(connectionState("connectionStateWaitingForNetwork"));
            fake.pushObject(authorizationState("authorizationStateWaitPhoneNumber"));
            ok();
        } else if (type == "requestQrCodeAuthentication") {
            fake.pushObject(authorizationStateWith({{"@type", "authorizationStateWaitOtherDeviceConfirmation"},
                                                    {"link", "tg://login?token=AQIDBAUGBwgJ"}}));
            ok();
        } else if (type == "setAuthenticationPhoneNumber") {
            if (phoneTries++ == 0)
                return error(429, "Too Many Requests: retry after 90");
            fake.pushObject(authorizationStateWith({{"@type", "authorizationStateWaitEmailAddress"},
                                                    {"allow_apple_id", false},
                                                    {"allow_google_id", false}}));
            ok();
        } else if (type == "setAuthenticationEmailAddress") {
            fake.pushObject(authorizationStateWith({{"@type", "authorizationStateWaitEmailCode"},
                                                    {"code_info",
                                                     {{"@type", "emailAddressAuthenticationCodeInfo"},
                                                      {"email_address_pattern", "a**@example.com"},
                                                      {"length", 6}}}}));
            ok();
        } else if (type == "checkAuthenticationEmailCode") {
            fake.pushObject(authorizationStateWith({{"@type", "authorizationStateWaitCode"},
                                                    {"code_info",
                                                     {{"@type", "authenticationCodeInfo"},
                                                      {"phone_number", "+1 555 0100"},
                                                      {"type", {{"@type", "authenticationCodeTypeSms"}, {"length", 5}}},
                                                      {"timeout", 60}}}}));
            ok();
        } else if (type == "checkAuthenticationCode") {
            if (request["code"] != "24680")
                return error(400, "PHONE_CODE_INVALID");
            fake.pushObject(authorizationStateWith(
                {{"@type", "authorizationStateWaitRegistration"},
                 {"terms_of_service",
                  {{"@type", "termsOfService"},
                   {"text", {{"@type", "formattedText"}, {"text", "Be kind."}, {"entities", Json::array()}}},
                   {"min_user_age", 0},
                   {"show_popup", false}}}}));
            ok();
        } else if (type == "registerUser") {
            fake.pushObject(authorizationState("authorizationStateReady"));
            ok();
        } else if (type == "loadChats") {
            reply({{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
        }
    });
}

/// The text on the connection line, or "none".
QString connectionLine(AppHarness &app)
{
    auto *line = app.find<StatusLine>();
    return line && !line->text().isEmpty() && app.find<QLabel>(line->text()) ? line->text() : QStringLiteral("none");
}

QString rejectionLine(AppHarness &app)
{
    auto *line = app.window->findChild<QLabel *>(QStringLiteral("rejectionLine"));
    return line && line->isVisibleTo(app.window.get()) ? line->text() : QStringLiteral("none");
}

/// Whether the form shows with its first field holding the keyboard focus.
bool formHasFocus(AppHarness &app, const QString &label)
{
    auto *field = app.find<TextField>(label);
    return field && QApplication::focusWidget() == field;
}

TEST(EndToEnd, ANewAccountThroughEveryFormOfTheSignIn)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    FakeTdjson fake;
    playNewAccount(fake);

    std::shared_ptr<TdlibBridge> bridge;
    std::optional<AppHarness> app(std::in_place, AppHarness::Options{.createService = [&] {
                                      bridge = std::make_shared<TdlibBridge>(kCredentials);
                                      return bridge;
                                  }});
    app->window->activateWindow();
    QApplication::setActiveWindow(app->window.get());

    app->click(QStringLiteral("Continue with Telegram"));
    ASSERT_TRUE(runUntil([&] { return formHasFocus(*app, QStringLiteral("Phone number")); }))
        << shownBody(*app).toStdString();
    EXPECT_EQ(connectionLine(*app), "Waiting for network…");
    fake.pushObject(connectionState("connectionStateConnecting"));
    ASSERT_TRUE(runUntil([&] { return connectionLine(*app) == "Connecting…"; }));

    // The QR code, as painted, carries the link; a new link redraws it.
    app->click(QStringLiteral("Sign in with a QR code instead"));
    ASSERT_TRUE(runUntil([&] { return app->find<QrCodeView>() != nullptr; }));
    app->settle();
    app->saveScreenshot(QStringLiteral("e2e-qr-code"));
    EXPECT_EQ(decodeQrCodes(app->window->grab().toImage()), QStringList{"tg://login?token=AQIDBAUGBwgJ"});
    fake.pushObject(authorizationStateWith(
        {{"@type", "authorizationStateWaitOtherDeviceConfirmation"}, {"link", "tg://login?token=CgsMDQ4P"}}));
    ASSERT_TRUE(
        runUntil([&] { return app->find<QrCodeView>() && app->find<QrCodeView>()->text().endsWith("CgsMDQ4P"); }));
    app->settle();
    EXPECT_EQ(decodeQrCodes(app->window->grab().toImage()), QStringList{"tg://login?token=CgsMDQ4P"});

    // Back to the number (the code expired, say): a flood wait, then the number goes through.
    fake.pushObject(authorizationState("authorizationStateWaitPhoneNumber"));
    ASSERT_TRUE(runUntil([&] { return formHasFocus(*app, QStringLiteral("Phone number")); }));
    typeAndContinue(*app, QStringLiteral("+1 555 0100"));
    ASSERT_TRUE(runUntil([&] { return rejectionLine(*app) != "none"; }));
    EXPECT_EQ(rejectionLine(*app), "Too many attempts. Try again in 2 minutes.");
    app->click(QStringLiteral("Continue"));

    ASSERT_TRUE(runUntil([&] { return formHasFocus(*app, QStringLiteral("Email address")); }))
        << shownBody(*app).toStdString();
    EXPECT_EQ(rejectionLine(*app), "none");
    // Errors that answer no request of the form's never show on it. TDLib's objects are handled
    // in the order they come: once a connection state sent after the errors shows, the errors
    // have been handled too.
    fake.pushObject({{"@type", "error"}, {"code", 400}, {"message", "EMAIL_INVALID"}, {"@extra", "req999"}});
    fake.pushObject({{"@type", "error"}, {"code", 400}, {"message", "EMAIL_INVALID"}});
    fake.pushObject(connectionState("connectionStateUpdating"));
    ASSERT_TRUE(runUntil([&] { return connectionLine(*app) == "Updating…"; }));
    app->settle();
    EXPECT_EQ(rejectionLine(*app), "none");
    fake.pushObject(connectionState("connectionStateConnecting"));
    ASSERT_TRUE(runUntil([&] { return connectionLine(*app) == "Connecting…"; }));
    typeAndContinue(*app, QStringLiteral(" ann@example.com "));

    ASSERT_TRUE(runUntil([&] { return formHasFocus(*app, QStringLiteral("Email code")); }));
    EXPECT_THAT(app->visibleTexts(), ::testing::Contains(QStringLiteral("We sent a code to a**@example.com")));
    typeAndContinue(*app, QStringLiteral("135790"));

    // A wrong code, then the right one.
    ASSERT_TRUE(runUntil([&] { return formHasFocus(*app, QStringLiteral("Login code")); }));
    EXPECT_THAT(app->visibleTexts(), ::testing::Contains(QStringLiteral("We sent the code by SMS to +1 555 0100.")));
    typeAndContinue(*app, QStringLiteral("11111"));
    ASSERT_TRUE(runUntil([&] { return rejectionLine(*app) != "none"; }));
    EXPECT_EQ(rejectionLine(*app), "That code is not right. Check it and try again.");
    app->saveScreenshot(QStringLiteral("e2e-rejected-code"));
    auto *code = app->find<TextField>(QStringLiteral("Login code"));
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("24680"));
    EXPECT_EQ(rejectionLine(*app), "none") << "an edit clears the line";
    app->click(QStringLiteral("Continue"));

    ASSERT_TRUE(runUntil([&] { return formHasFocus(*app, QStringLiteral("First name")); }));
    EXPECT_EQ(app->find<QPlainTextEdit>(QStringLiteral("Terms of service"))->toPlainText(), "Be kind.");
    QTest::keyClicks(app->find<TextField>(QStringLiteral("First name")), QStringLiteral(" Ann "));
    QTest::keyClicks(app->find<TextField>(QStringLiteral("Last name")), QStringLiteral("Lee"));
    app->click(QStringLiteral("Continue"));

    ASSERT_TRUE(runUntil([&] { return app->router().location() == "/main" && app->find<MessagePanel>(); }));
    EXPECT_EQ(connectionLine(*app), "Connecting…") << "the chat list shows the line too";
    fake.pushObject(connectionState("connectionStateReady"));
    ASSERT_TRUE(runUntil([&] { return connectionLine(*app) == "none"; }));

    EXPECT_EQ(fake.sentOfType("setAuthenticationPhoneNumber").size(), 2u);
    EXPECT_EQ(fake.sentOfType("setAuthenticationEmailAddress").at(0)["email_address"], "ann@example.com");
    EXPECT_EQ(fake.sentOfType("checkAuthenticationEmailCode").at(0)["code"],
              (Json{{"@type", "emailAddressAuthenticationCode"}, {"code", "135790"}}));
    const Json registration = fake.sentOfType("registerUser").at(0);
    EXPECT_EQ(registration["first_name"], "Ann");
    EXPECT_EQ(registration["last_name"], "Lee");
    EXPECT_EQ(fake.sentOfType("requestQrCodeAuthentication").at(0)["other_user_ids"], Json::array());

    app.reset();
    fake.interruptReceive();
    bridge.reset();
}

} // namespace
} // namespace corvelle::testing
