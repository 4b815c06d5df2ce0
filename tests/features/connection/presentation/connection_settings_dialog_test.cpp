// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/connection/presentation/connection_settings_dialog.h"
#include "core/error/errors.h"
#include "features/telegram/data/tdlib_errors.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/event_loop.h"
#include "support/fake_telegram_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace corvelle::testing {
namespace {

using Kind = ProxySettings::Kind;

AddedProxy added(int id, const char *server, int port, bool enabled)
{
    return AddedProxy{id, 0, enabled, ProxySettings{server, port, Kind::Socks5, "", "", false, ""}};
}

/// The dialog over a fake service, shown, with TDLib's list of proxies answered empty.
class ConnectionSettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.emplace(service);
        dialog->show();
        drainEvents();
        EXPECT_FALSE(child<QPushButton>("proxyAdd")->isEnabled()) << "until TDLib has started";
        service->completeInitialize();
        drainEvents();
        service->answerAll<telegram_request::GetProxies>(ProxyList{});
        drainEvents();
    }

    template<typename W>
    W *child(const char *name)
    {
        auto *widget = dialog->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void type(const char *field, const QString &text) { child<QLineEdit>(field)->setText(text); }
    void chooseKind(Kind kind) { child<QComboBox>("proxyKind")->setCurrentIndex(static_cast<int>(kind)); }
    void press(const char *button)
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        drainEvents();
    }
    QString message() { return child<QLabel>("proxyMessage")->text(); }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    std::optional<ConnectionSettingsDialog> dialog;
};

TEST_F(ConnectionSettingsDialogTest, ABadEntrySaysWhyAndSendsNothing)
{
    struct Row {
        Kind kind;
        QString server;
        QString port;
        QString secret;
        QString expected;
    };
    const Row rows[] = {
        {Kind::Socks5, "", "1080", "", "Enter the proxy's server."},
        {Kind::Socks5, "   ", "1080", "", "Enter the proxy's server."},
        {Kind::Socks5, "proxy example", "1080", "", "The server is a name or an address, without spaces."},
        {Kind::Socks5, "proxy.example", "", "", "The port is a number from 1 to 65535."},
        {Kind::Socks5, "proxy.example", "0", "", "The port is a number from 1 to 65535."},
        {Kind::Http, "proxy.example", "65536", "", "The port is a number from 1 to 65535."},
        {Kind::Http, "proxy.example", "-1", "", "The port is a number from 1 to 65535."},
        {Kind::Socks5, "proxy.example", "80a", "", "The port is a number from 1 to 65535."},
        {Kind::Mtproto, "proxy.example", "443", "  ", "Enter the proxy's secret."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.server.toStdString() + " : " + row.port.toStdString());
        chooseKind(row.kind);
        type("proxyServer", row.server);
        type("proxyPort", row.port);
        type("proxySecret", row.secret);
        for (const char *button : {"proxyAdd", "proxyCheck"}) {
            child<QLabel>("proxyMessage")->clear();
            press(button);
            EXPECT_EQ(message(), row.expected);
        }
    }
    EXPECT_EQ(service->requests().size(), 1u) << "only the first list of proxies";
}

TEST_F(ConnectionSettingsDialogTest, TheEdgePortsAreTaken)
{
    struct Row {
        QString port;
        int expected;
    };
    for (const Row &row : {Row{"1", 1}, Row{" 65535 ", 65535}}) {
        type("proxyServer", "10.0.0.1");
        type("proxyPort", row.port);
        press("proxyCheck");
        const auto pings = service->requestsOf<telegram_request::PingProxy>();
        ASSERT_FALSE(pings.empty());
        EXPECT_EQ(pings.back().proxy.port, row.expected);
        service->answerAll<telegram_request::PingProxy>(ProxyPing{0.05});
        drainEvents();
    }
}

TEST_F(ConnectionSettingsDialogTest, AddSendsExactlyWhatWasTypedAndUsesIt)
{
    struct Row {
        Kind kind;
        bool httpOnly;
        ProxySettings expected;
    };
    const Row rows[] = {
        {Kind::Socks5, false, {"proxy.example", 1080, Kind::Socks5, " ann ", " p@ss word ", false, ""}},
        {Kind::Http, true, {"proxy.example", 1080, Kind::Http, " ann ", " p@ss word ", true, ""}},
        {Kind::Mtproto, false, {"proxy.example", 1080, Kind::Mtproto, "", "", false, "dd0011aabb"}},
    };
    for (const Row &row : rows) {
        chooseKind(row.kind);
        type("proxyServer", " proxy.example ");
        type("proxyPort", "1080");
        type("proxyUsername", " ann ");
        type("proxyPassword", " p@ss word ");
        child<QCheckBox>("proxyHttpOnly")->setChecked(row.httpOnly);
        type("proxySecret", "dd0011aabb");
        press("proxyAdd");
        const auto adds = service->requestsOf<telegram_request::AddProxy>();
        ASSERT_FALSE(adds.empty());
        EXPECT_EQ(adds.back().proxy, row.expected);
        EXPECT_TRUE(adds.back().enable);
        // TDLib's answer brings the list again, with the proxy in use.
        service->answerAll<telegram_request::AddProxy>(added(1, "proxy.example", 1080, true));
        drainEvents();
    }
    service->answerAll<telegram_request::GetProxies>(ProxyList{{added(1, "proxy.example", 1080, true)}});
    drainEvents();
    auto *list = child<QListWidget>("proxyList");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("SOCKS5 proxy.example:1080 — in use"));
}

TEST_F(ConnectionSettingsDialogTest, EnterInTheFormAddsAndEachButtonWaitsForItsAnswer)
{
    auto *server = child<QLineEdit>("proxyServer");
    EXPECT_EQ(dialog->focusWidget(), server) << "the dialog opens at the server's field";
    type("proxyServer", "127.0.0.1");
    type("proxyPort", "1080");
    QTest::keyClick(server, Qt::Key_Return);
    drainEvents();
    ASSERT_EQ(service->pendingOf<telegram_request::AddProxy>(), 1u);

    // A second Enter or press while TDLib has not answered sends nothing twice.
    EXPECT_FALSE(child<QPushButton>("proxyAdd")->isEnabled());
    QTest::keyClick(server, Qt::Key_Return);
    press("proxyAdd");
    EXPECT_EQ(service->requestsOf<telegram_request::AddProxy>().size(), 1u);
    press("proxyCheck");
    press("proxyCheck");
    EXPECT_EQ(service->requestsOf<telegram_request::PingProxy>().size(), 1u);
    press("proxyStop");
    press("proxyRemove");
    EXPECT_EQ(service->requestsOf<telegram_request::DisableProxy>().size(), 1u);
    EXPECT_FALSE(child<QPushButton>("proxyRemove")->isEnabled()) << "the list's buttons wait together";

    // Answered, or refused, each button takes presses again.
    service->answerAll<telegram_request::AddProxy>(added(1, "127.0.0.1", 1080, true));
    service->failAll<telegram_request::PingProxy>(std::make_exception_ptr(TdlibException(400, "Connection refused")));
    service->answerAll<telegram_request::DisableProxy>(Accepted{});
    drainEvents();
    for (const char *button : {"proxyAdd", "proxyCheck", "proxyUse", "proxyStop", "proxyRemove"})
        EXPECT_TRUE(child<QPushButton>(button)->isEnabled()) << button;
}

TEST_F(ConnectionSettingsDialogTest, ThePingSaysHowFastOrWhyNotWithoutTheSecret)
{
    chooseKind(Kind::Socks5);
    type("proxyServer", "127.0.0.1");
    type("proxyPort", "1080");
    type("proxyUsername", "ann");
    type("proxyPassword", "hunter2");
    press("proxyCheck");
    ASSERT_EQ(service->pendingOf<telegram_request::PingProxy>(), 1u);
    EXPECT_EQ(service->requestsOf<telegram_request::PingProxy>().back().proxy.password, "hunter2");
    service->answerAll<telegram_request::PingProxy>(ProxyPing{0.1204});
    drainEvents();
    EXPECT_EQ(message(), QStringLiteral("Answers in 120 ms"));

    press("proxyCheck");
    service->failAll<telegram_request::PingProxy>(
        std::make_exception_ptr(tdlibExceptionFrom(400, "Wrong username or password")));
    drainEvents();
    EXPECT_EQ(message(),
              QStringLiteral("The proxy refused the login: check the username and the password. TDLib "
                             "said: “Wrong username or password” (error 400)."));
    EXPECT_FALSE(message().contains(QStringLiteral("hunter2")));

    // No answer in time is said plainly; the form stays as typed.
    press("proxyCheck");
    service->failAll<telegram_request::PingProxy>(std::make_exception_ptr(TimeoutException("pingProxy")));
    drainEvents();
    EXPECT_EQ(message(), QStringLiteral("TDLib did not answer in time."));
    EXPECT_EQ(child<QLineEdit>("proxyPassword")->text(), QStringLiteral("hunter2"));
    EXPECT_EQ(child<QLineEdit>("proxyPassword")->echoMode(), QLineEdit::Password);
}

TEST_F(ConnectionSettingsDialogTest, TheListedProxiesAreUsedSwitchedOffAndRemoved)
{
    // The list again (as after a change), with two proxies.
    press("proxyStop");
    ASSERT_EQ(service->requestsOf<telegram_request::DisableProxy>().size(), 1u);
    service->answerAll<telegram_request::DisableProxy>(Accepted{});
    drainEvents();
    service->answerAll<telegram_request::GetProxies>(
        ProxyList{{added(3, "one.example", 1080, false), added(7, "two.example", 443, true)}});
    drainEvents();
    auto *list = child<QListWidget>("proxyList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("SOCKS5 one.example:1080"));

    list->setCurrentRow(0);
    press("proxyUse");
    ASSERT_EQ(service->requestsOf<telegram_request::EnableProxy>().size(), 1u);
    EXPECT_EQ(service->requestsOf<telegram_request::EnableProxy>()[0].proxyId, 3);
    service->answerAll<telegram_request::EnableProxy>(Accepted{});
    drainEvents();

    list->setCurrentRow(1);
    press("proxyRemove");
    ASSERT_EQ(service->requestsOf<telegram_request::RemoveProxy>().size(), 1u);
    EXPECT_EQ(service->requestsOf<telegram_request::RemoveProxy>()[0].proxyId, 7);
    service->failAll<telegram_request::RemoveProxy>(std::make_exception_ptr(TdlibException(400, "Proxy not found")));
    drainEvents();
    EXPECT_EQ(child<QLabel>("proxyListMessage")->text(),
              QStringLiteral("Could not remove the proxy. TDLib refused with error 400: “Proxy not found”."));
    EXPECT_EQ(list->count(), 2) << "the list stays as it was";
}

// Also run at a scale of 2 (readable_layout_scale_2), where the offscreen screen is 400 × 300.
TEST(ConnectionSettingsDialogReadableLayout, OpensInsideTheScreenAndScrollsWhatDoesNotFit)
{
    ConnectionSettingsDialog dialog(std::make_shared<FakeTelegramService>());
    dialog.show();
    drainEvents();
    const QRect available = dialog.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(dialog.frameGeometry()))
        << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height() << " on " << available.width()
        << "x" << available.height();
    auto *close = dialog.findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(dialog.rect().contains(close->geometry())) << "Close stays in sight";
}

TEST(ProxyFailureText, SaysWhatFailedInWordsThenTdlibsOwn)
{
    struct Case {
        std::int64_t code;
        const char *message;
        const char *starts; // the sentence of ours that the text begins with
    };
    // TDLib's words for a proxy that fails, as the pinned TDLib has them.
    const Case cases[] = {
        {400, "Failed to connect to 127.0.0.1:1080", "Could not reach the proxy"},
        {400, "Connection timeout expired", "Could not reach the proxy"},
        {400, "Response timeout expired", "Could not reach the proxy"},
        {400, "Failed to resolve host: Name or service not known", "The proxy's address is not valid or was not found"},
        {400, "Wrong port number", "The proxy's address is not valid or was not found"},
        {400, "Server name must be encoded in UTF-8", "The proxy's address is not valid or was not found"},
        {400, "Wrong username or password", "The proxy refused the login"},
        {400, "Unsupported authentication mode", "The proxy refused the login"},
        {400, "Wrong proxy secret", "The proxy's secret is not valid"},
        {400, "Unsupported proxy secret", "The proxy's secret is not valid"},
        {400, "Receive error code 2 from server", "The proxy answered but refused to connect to Telegram"},
        {400, "Unsupported socks protocol version 72", "The server does not answer as a proxy of this type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const QString text = proxyFailureText(std::make_exception_ptr(tdlibExceptionFrom(c.code, c.message)));
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.starts))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(
            QStringLiteral("TDLib said: “%1” (error %2).").arg(QString::fromLatin1(c.message)).arg(c.code)))
            << text.toStdString();
    }

    // Without words of ours: TDLib's, with its code; a flood wait, the program's own failures.
    EXPECT_EQ(proxyFailureText(std::make_exception_ptr(tdlibExceptionFrom(404, "Proxy not found"))),
              QStringLiteral("TDLib refused with error 404: “Proxy not found”."));
    EXPECT_EQ(proxyFailureText(std::make_exception_ptr(tdlibExceptionFrom(429, "Too Many Requests: retry after 30"))),
              QStringLiteral("Too many attempts: try again in 30 seconds."));
    EXPECT_EQ(proxyFailureText(std::make_exception_ptr(TypeError("pingProxy: expected seconds"))),
              QStringLiteral("TDLib's answer could not be read: pingProxy: expected seconds."));
}

} // namespace
} // namespace corvelle::testing
