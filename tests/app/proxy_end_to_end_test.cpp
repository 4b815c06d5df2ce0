// SPDX-License-Identifier: GPL-3.0-or-later
// A proxy set from the welcome screen, through the real bridge and bindings and the fake TDLib
// library: the requests carry exactly what was typed, and no password or secret reaches the
// program's output.
#include "core/ui/status_line.h"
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

} // namespace
} // namespace corvelle::testing
