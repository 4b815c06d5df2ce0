// SPDX-License-Identifier: GPL-3.0-or-later
// A proxy set from the welcome screen, through the real bridge and bindings and the fake TDLib
// library: the requests carry exactly what was typed, and no password or secret reaches the
// program's output. The proxies outlive a sign-out, which takes TDLib's own copy with it.
#include "app/messenger_shell.h"
#include "core/ui/message_dialog.h"
#include "core/ui/status_line.h"
#include "core/ui/text_field.h"
#include "features/connection/presentation/connection_settings_dialog.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "support/fake_tdjson_control.h"
#include "support/message_capture.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"
#include "../features/telegram/data/bridge_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

const std::string kProxyPassword = "pw-7Zq!x";
const std::string kProxySecret = "ee0123456789abcdef0123456789abcdef";

/// TDLib with no account yet, that keeps the proxies it is given and starts connecting through
/// the one enabled.
void playProxyTdlib(FakeTdjson &fake)
{
    fake.setResponder([&fake, proxies = Json::array()](const Json &request) mutable {
        const std::string type = request.value("@type", "");
        auto reply = [&](Json object) {
            if (request.contains("@extra"))
                object["@extra"] = request["@extra"];
            fake.pushObject(object);
        };
        auto enable = [&](int id) {
            for (Json &proxy : proxies)
                proxy["is_enabled"] = proxy["id"] == id;
            fake.pushObject(
                {{"@type", "updateConnectionState"}, {"state", {{"@type", "connectionStateConnectingToProxy"}}}});
        };
        if (type == "setLogVerbosityLevel") {
            fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
            reply({{"@type", "ok"}});
        } else if (type == "setTdlibParameters") {
            fake.pushObject(authorizationState("authorizationStateWaitPhoneNumber"));
            reply({{"@type", "ok"}});
        } else if (type == "getProxies") {
            reply({{"@type", "addedProxies"}, {"proxies", proxies}});
        } else if (type == "pingProxy") {
            reply({{"@type", "seconds"}, {"seconds", 0.12}});
        } else if (type == "addProxy") {
            const int id = static_cast<int>(proxies.size()) + 1;
            Json added = {{"@type", "addedProxy"},
                          {"id", id},
                          {"last_used_date", 0},
                          {"is_enabled", false},
                          {"proxy", request["proxy"]}};
            proxies.push_back(added);
            if (request.value("enable", false))
                enable(id);
            reply(proxies.back());
        } else if (type == "enableProxy") {
            enable(request.value("proxy_id", 0));
            reply({{"@type", "ok"}});
        }
    });
}

Json withoutExtra(Json request)
{
    request.erase("@extra");
    return request;
}

TEST(ProxyEndToEnd, AProxyFromTheWelcomeScreenIsCheckedAddedAndUsed)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    FakeTdjson fake;
    playProxyTdlib(fake);
    MessageCapture output;

    std::shared_ptr<TdlibBridge> bridge;
    std::optional<AppHarness> app(std::in_place, AppHarness::Options{.createService = [&] {
                                      bridge = std::make_shared<TdlibBridge>(kTestCredentials);
                                      return bridge;
                                  }});
    EXPECT_EQ(app->serviceCreations, 0) << "TDLib waits for a button";
    app->click(QStringLiteral("Connection settings"));
    auto *dialog = app->window->findChild<ConnectionSettingsDialog *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    const auto child = [&]<typename W>(W *, const char *name) {
        W *widget = dialog->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            throw std::runtime_error(std::string("no ") + name);
        return widget;
    };
    const auto press = [&](const char *name) {
        QPushButton *button = child(static_cast<QPushButton *>(nullptr), name);
        EXPECT_TRUE(runUntil([&] { return button->isEnabled(); })) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto type = [&](const char *name, const std::string &text) {
        QLineEdit *field = child(static_cast<QLineEdit *>(nullptr), name);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(text));
    };
    auto *message = child(static_cast<QLabel *>(nullptr), "proxyMessage");
    auto *list = child(static_cast<QListWidget *>(nullptr), "proxyList");

    type("proxyServer", "127.0.0.1");
    type("proxyPort", "1080");
    type("proxyUsername", "ann");
    type("proxyPassword", kProxyPassword);
    press("proxyCheck");
    ASSERT_TRUE(runUntil([&] { return message->text() == "Answers in 120 ms"; })) << message->text().toStdString();
    const Json socks5 = {{"@type", "proxy"},
                         {"server", "127.0.0.1"},
                         {"port", 1080},
                         {"type", {{"@type", "proxyTypeSocks5"}, {"username", "ann"}, {"password", kProxyPassword}}}};
    EXPECT_EQ(withoutExtra(fake.sentOfType("pingProxy").at(0)), Json({{"@type", "pingProxy"}, {"proxy", socks5}}));

    press("proxyAdd");
    ASSERT_TRUE(runUntil([&] { return list->count() == 1; }));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("SOCKS5 127.0.0.1:1080 — in use"));
    EXPECT_EQ(withoutExtra(fake.sentOfType("addProxy").at(0)),
              Json({{"@type", "addProxy"}, {"proxy", socks5}, {"enable", true}}));

    // An MTProto proxy too, added and then put in use from the list.
    child(static_cast<QComboBox *>(nullptr), "proxyKind")->setCurrentIndex(2);
    type("proxyServer", "mt.example");
    type("proxyPort", "443");
    type("proxySecret", kProxySecret);
    press("proxyAdd");
    ASSERT_TRUE(runUntil([&] { return list->count() == 2; }));
    EXPECT_EQ(withoutExtra(fake.sentOfType("addProxy").at(1))["proxy"],
              Json({{"@type", "proxy"},
                    {"server", "mt.example"},
                    {"port", 443},
                    {"type", {{"@type", "proxyTypeMtproto"}, {"secret", kProxySecret}}}}));
    list->setCurrentRow(0);
    press("proxyUse");
    ASSERT_TRUE(runUntil([&] { return fake.sentOfType("enableProxy").size() == 1; }));
    EXPECT_EQ(withoutExtra(fake.sentOfType("enableProxy").at(0)), Json({{"@type", "enableProxy"}, {"proxy_id", 1}}));
    ASSERT_TRUE(runUntil([&] { return list->item(0)->text().endsWith(QStringLiteral("in use")); }));

    // The sign-in screen then says TDLib goes through the proxy.
    dialog->close();
    app->settle();
    app->click(QStringLiteral("Continue with Telegram"));
    EXPECT_TRUE(runUntil([&] {
        auto *line = app->find<StatusLine>();
        return line && line->text() == "Connecting to proxy…";
    }));
    EXPECT_EQ(app->serviceCreations, 1) << "the dialog's client is the sign-in's";

    app.reset();
    awaitTask(bridge->dispose());
    fake.interruptReceive();
    EXPECT_TRUE(runUntil([&] { return bridge.use_count() == 1; }));
    bridge.reset();

    for (const auto &line : output.messages()) {
        EXPECT_EQ(line.text.find(kProxyPassword), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(kProxySecret), std::string::npos) << line.text;
    }
}

/// TDLib with a signed-in account on its first client, which keeps an MTProto proxy from an
/// earlier run; "logOut" deletes the database, proxies and all, and the next client starts over
/// at the phone number with none. Each "addProxy" is kept with the client it came to.
struct SignedInProxyTdlib {
    explicit SignedInProxyTdlib(FakeTdjson &fake)
    {
        fake.setResponder([this, &fake](const Json &request) {
            const std::string type = request.value("@type", "");
            auto reply = [&](Json object) {
                if (request.contains("@extra"))
                    object["@extra"] = request["@extra"];
                fake.pushObject(object);
            };
            if (type == "setLogVerbosityLevel" && !request.contains("@extra")) {
                ++clients;
                fake.pushObject(authorizationState("authorizationStateWaitTdlibParameters"));
            } else if (type == "setTdlibParameters") {
                fake.pushObject(
                    authorizationState(clients == 1 ? "authorizationStateReady" : "authorizationStateWaitPhoneNumber"));
                reply({{"@type", "ok"}});
            } else if (type == "loadChats") {
                reply({{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
            } else if (type == "getProxies") {
                reply({{"@type", "addedProxies"}, {"proxies", proxies}});
            } else if (type == "addProxy") {
                added.push_back({clients, request});
                if (request.value("enable", false))
                    for (Json &proxy : proxies)
                        proxy["is_enabled"] = false;
                proxies.push_back({{"@type", "addedProxy"},
                                   {"id", ++lastId},
                                   {"last_used_date", 0},
                                   {"is_enabled", request.value("enable", false)},
                                   {"proxy", request["proxy"]}});
                reply(proxies.back());
            } else if (type == "logOut") {
                proxies = Json::array();
                fake.pushObject(authorizationState("authorizationStateLoggingOut"));
                reply({{"@type", "ok"}});
                fake.pushObject(authorizationState("authorizationStateClosing"));
                fake.pushObject(authorizationState("authorizationStateClosed"));
            } else if (request.contains("@extra")) {
                reply({{"@type", "ok"}});
            }
        });
    }

    struct Added {
        int client;
        Json request;
    };
    int clients = 0;
    int lastId = 1;
    Json proxies = Json::array({{{"@type", "addedProxy"},
                                 {"id", 1},
                                 {"last_used_date", 0},
                                 {"is_enabled", false},
                                 {"proxy",
                                  {{"@type", "proxy"},
                                   {"server", "mt.example"},
                                   {"port", 443},
                                   {"type", {{"@type", "proxyTypeMtproto"}, {"secret", kProxySecret}}}}}}});
    std::vector<Added> added;
};

TEST(ProxyEndToEnd, TheProxiesOutliveASignOutAndTheOneInUseStaysInUse)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    FakeTdjson fake;
    SignedInProxyTdlib tdlib(fake);
    MessageCapture output;
    std::vector<std::shared_ptr<TdlibBridge>> bridges;
    std::optional<AppHarness> app(std::in_place,
                                  AppHarness::Options{.initialRoute = QStringLiteral("/auth"),
                                                      .createService =
                                                          [&] {
                                                              bridges.push_back(
                                                                  std::make_shared<TdlibBridge>(kTestCredentials));
                                                              return bridges.back();
                                                          },
                                                      .size = {1000, 700}});
    const auto shell = [&] { return app->window->findChild<MessengerShell *>(); };
    ASSERT_TRUE(runUntil([&] { return shell() != nullptr; })) << ::testing::PrintToString(fake.sentTexts());
    QMenu *menu = app->find<QAbstractButton>(QStringLiteral("Menu"))->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);

    // A SOCKS5 proxy with a password, added in the connection settings and put in use.
    menu->actions().value(0)->trigger();
    app->settle();
    auto *dialog = app->window->findChild<ConnectionSettingsDialog *>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("proxyServer"))->setText(QStringLiteral("10.0.0.2"));
    dialog->findChild<QLineEdit *>(QStringLiteral("proxyPort"))->setText(QStringLiteral("1080"));
    dialog->findChild<QLineEdit *>(QStringLiteral("proxyUsername"))->setText(QStringLiteral("ann"));
    dialog->findChild<QLineEdit *>(QStringLiteral("proxyPassword"))->setText(QString::fromStdString(kProxyPassword));
    auto *add = dialog->findChild<QPushButton *>(QStringLiteral("proxyAdd"));
    ASSERT_TRUE(runUntil([&] { return add->isEnabled(); }));
    QTest::mouseClick(add, Qt::LeftButton);
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("proxyList"));
    ASSERT_TRUE(runUntil([&] { return list->count() == 2; }));
    dialog->close();
    app->settle();
    const Json socks5 = tdlib.proxies[1]["proxy"];
    const Json mtproto = tdlib.proxies[0]["proxy"];

    menu->actions().value(1)->trigger();
    app->settle();
    auto *question = qobject_cast<MessageDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(question, nullptr);
    // The press may end the dialog and its buttons at once: nothing of it is touched after.
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == QStringLiteral("Sign out")) {
            button->click();
            break;
        }
    }

    // The new client asks for a phone number, and has both proxies again: the one in use before
    // is in use again, the other is not.
    ASSERT_TRUE(runUntil([&] { return app->find<TextField>(QStringLiteral("Phone number")) != nullptr; }))
        << ::testing::PrintToString(fake.sentTexts());
    ASSERT_TRUE(runUntil([&] { return tdlib.added.size() == 3; })) << ::testing::PrintToString(fake.sentTexts());
    EXPECT_EQ(tdlib.clients, 2);
    EXPECT_EQ(tdlib.added[0].client, 1);
    std::vector<Json> toNewClient;
    for (std::size_t i = 1; i < tdlib.added.size(); ++i) {
        EXPECT_EQ(tdlib.added[i].client, 2);
        toNewClient.push_back(withoutExtra(tdlib.added[i].request));
    }
    EXPECT_EQ(toNewClient,
              (std::vector<Json>{{{"@type", "addProxy"}, {"proxy", mtproto}, {"enable", false}},
                                 {{"@type", "addProxy"}, {"proxy", socks5}, {"enable", true}}}));
    EXPECT_EQ(socks5["type"]["password"], kProxyPassword);

    app.reset();
    for (const auto &bridge : bridges)
        awaitTask(bridge->dispose());
    fake.interruptReceive();
    for (const auto &bridge : bridges)
        EXPECT_TRUE(runUntil([&] { return bridge.use_count() == 1; }));
    bridges.clear();
    for (const auto &line : output.messages()) {
        EXPECT_EQ(line.text.find(kProxyPassword), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(kProxySecret), std::string::npos) << line.text;
    }
}

} // namespace
} // namespace corvelle::testing
