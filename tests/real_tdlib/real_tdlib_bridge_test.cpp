// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge against the pinned TDLib, offline: a fresh client asks for its parameters and then
// for a phone number without any network; and a data directory stays whole across many starts.
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "core/error/errors.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/errors.h"
#include "support/event_loop.h"
#include "support/task.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace corvelle::testing {
namespace {

/// Sends everything written to stderr (TDLib's log included) to a file while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const QString &path)
        : _path(path)
    {
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StderrCapture() { restore(); }
    QByteArray restore()
    {
        if (_saved >= 0) {
            std::fflush(stderr);
            ::dup2(_saved, STDERR_FILENO);
            ::close(_saved);
            _saved = -1;
        }
        QFile file(_path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    QString _path;
    int _saved = -1;
};

/// TDLib's name of the state that the session took, for the states these tests meet.
std::string stateName(AuthorizationStep step)
{
    switch (step) {
    case AuthorizationStep::WaitTdlibParameters:
        return "authorizationStateWaitTdlibParameters";
    case AuthorizationStep::WaitPhoneNumber:
        return "authorizationStateWaitPhoneNumber";
    case AuthorizationStep::Closing:
        return "authorizationStateClosing";
    case AuthorizationStep::Closed:
        return "authorizationStateClosed";
    default:
        return "another state";
    }
}

/// Records the name of each authorization state that the bridge's session takes.
SessionStore::Subscription followStates(TdlibBridge &bridge, std::vector<std::string> &states)
{
    return bridge.session()->subscribe([&states](const SessionChange &change, const SessionState &state) {
        if (std::holds_alternative<session_change::Authorization>(change))
            states.push_back(stateName(state.authorization.step));
    });
}

TEST(RealTdlib, AFreshClientReachesThePhoneNumberStateAndLogsNoSecret)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const std::string apiHash = "0123456789abcdef0123456789abcdef";
    const std::string phoneNumber = "+15550100987";

    StderrCapture capture(dataHome.filePath("stderr.txt"));
    std::vector<std::string> states;
    {
        TdlibBridge bridge(TelegramApiCredentials{94575, apiHash});
        auto subscription = followStates(bridge, states);
        ASSERT_FALSE(awaitTask(bridge.initialize()).error);
        ASSERT_TRUE(runUntil([&] { return !states.empty() && states.back() == "authorizationStateWaitPhoneNumber"; },
                             std::chrono::seconds(30)));
        // Offline, TDLib answers the number only when it gives up on it, at the close. That answer
        // proves it read the number before its log below is searched.
        auto submitted = follow(bridge.submit(telegram_request::SetPhoneNumber{phoneNumber}));
        ASSERT_FALSE(awaitTask(bridge.closeClient(std::chrono::seconds(10))).error);
        EXPECT_EQ(states.back(), "authorizationStateClosed");
        ASSERT_TRUE(runUntil([&] { return submitted->done; })) << "TDLib never answered the number";
        EXPECT_TRUE(submitted->error) << "offline, the number cannot go through";
        awaitTask(bridge.dispose());
    }
    const QByteArray log = capture.restore();

    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], "authorizationStateWaitTdlibParameters");
    EXPECT_EQ(states[1], "authorizationStateWaitPhoneNumber");
    EXPECT_TRUE(QDir(dataHome.filePath("Corvelle/tdlib")).exists()) << "TDLib got our database directory";
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(apiHash))) << log.toStdString();
    EXPECT_FALSE(log.contains("15550100987")) << log.toStdString();
}

TEST(RealTdlib, AProxyIsAddedListedUsedAndRemovedAndTheLogHasNoPassword)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const std::string password = "pw-Hq83!zk";
    // Port 1 on this computer: nothing listens there, so TDLib's ping is refused at once.
    const ProxySettings socks5{"127.0.0.1", 1, ProxySettings::Kind::Socks5, "ann", password, false, ""};
    const ProxySettings mtproto{"127.0.0.1", 2,     ProxySettings::Kind::Mtproto,        "",
                                "",          false, "dd00112233445566778899aabbccddeeff"};

    StderrCapture capture(dataHome.filePath("stderr.txt"));
    {
        TdlibBridge bridge(TelegramApiCredentials{94575, std::string(32, 'a')});
        ASSERT_FALSE(awaitTask(bridge.initialize()).error);
        const auto first = awaitTask(bridge.request(telegram_request::AddProxy{socks5, false}));
        ASSERT_FALSE(first.error) << errorText(first.error);
        EXPECT_EQ(first.value->settings, socks5);
        EXPECT_FALSE(first.value->isEnabled);
        const auto second = awaitTask(bridge.request(telegram_request::AddProxy{mtproto, false}));
        ASSERT_FALSE(second.error) << errorText(second.error);

        const auto listed = awaitTask(bridge.request(telegram_request::GetProxies{}));
        ASSERT_FALSE(listed.error);
        ASSERT_EQ(listed.value->proxies.size(), 2u);
        EXPECT_EQ(listed.value->proxies[0], *first.value);
        EXPECT_EQ(listed.value->proxies[1].settings, mtproto);

        const auto ping = awaitTask(bridge.request(telegram_request::PingProxy{socks5}), std::chrono::seconds(30));
        ASSERT_TRUE(ping.error) << "nothing answers on port 1";
        EXPECT_NE(errorAs<TdlibException>(ping.error), nullptr) << errorText(ping.error);

        ASSERT_FALSE(awaitTask(bridge.request(telegram_request::EnableProxy{first.value->id})).error);
        EXPECT_TRUE(runUntil([&] { return bridge.session()->state().connection == ConnectionState::ConnectingToProxy; },
                             std::chrono::seconds(10)))
            << "TDLib reports going through the proxy";
        ASSERT_FALSE(awaitTask(bridge.request(telegram_request::DisableProxy{})).error);
        ASSERT_FALSE(awaitTask(bridge.request(telegram_request::RemoveProxy{second.value->id})).error);
        const auto left = awaitTask(bridge.request(telegram_request::GetProxies{}));
        ASSERT_FALSE(left.error);
        ASSERT_EQ(left.value->proxies.size(), 1u);
        EXPECT_FALSE(left.value->proxies[0].isEnabled);

        ASSERT_FALSE(awaitTask(bridge.closeClient(std::chrono::seconds(10))).error);
        awaitTask(bridge.dispose());
    }
    const QByteArray log = capture.restore();
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(password))) << log.toStdString();
}

TEST(RealTdlib, RefusedParametersEndTheStartWithTdlibsMessage)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    // TDLib takes no api_id below 1: it answers the parameters with an error and keeps waiting.
    TdlibBridge bridge(TelegramApiCredentials{0, "0123456789abcdef0123456789abcdef"});
    ASSERT_FALSE(awaitTask(bridge.initialize()).error);
    ASSERT_TRUE(
        runUntil([&] { return bridge.session()->state().authorization.step == AuthorizationStep::StartRefused; },
                 std::chrono::seconds(30)));
    EXPECT_EQ(bridge.session()->state().authorization.startFailure,
              "Valid api_id must be provided. Can be obtained at https://my.telegram.org");
    ASSERT_FALSE(awaitTask(bridge.closeClient(std::chrono::seconds(10))).error);
    awaitTask(bridge.dispose());
}

TEST(RealTdlibStartCycles, TwentyStartsOnOneDataDirectoryEachReachThePhoneFormWithoutADatabaseError)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    StderrCapture capture(dataHome.filePath("stderr.txt"));
    constexpr int kStarts = 20;
    int phoneForms = 0;
    int closedCleanly = 0;
    std::vector<std::string> errors; // every "error" object that TDLib sent
    for (int start = 0; start < kStarts; ++start) {
        std::weak_ptr<TdlibBridge> gone;
        {
            std::vector<std::string> states;
            std::shared_ptr<TdlibBridge> bridge;
            StreamSubscription<TelegramUpdate> subscription;
            SessionStore::Subscription following;
            AppHarness app(
                {.initialRoute = QStringLiteral("/auth"), .createService = [&] {
                     bridge = std::make_shared<TdlibBridge>(TelegramApiCredentials{94575, std::string(32, 'a')});
                     subscription = bridge->updates().listen([&](const TelegramUpdate &update) {
                         if (update.type() == "error")
                             errors.push_back(update.toString());
                     });
                     following = followStates(*bridge, states);
                     return bridge;
                 }});
            if (runUntil([&] { return shownBody(app) == QStringLiteral("form: Phone number"); },
                         std::chrono::seconds(30)))
                ++phoneForms;
            else
                ADD_FAILURE() << "start " << start << " shows " << shownBody(app).toStdString();
            awaitTask(bridge->closeClient(std::chrono::seconds(10)));
            if (!states.empty() && states.back() == "authorizationStateClosed")
                ++closedCleanly;
            subscription.cancel();
            following.cancel();
            gone = bridge;
        }
        // The window is gone; the bridge follows once its disposal has run, its receive thread
        // stopped and joined.
        EXPECT_TRUE(runUntil([&] { return gone.expired(); }, std::chrono::seconds(5))) << "start " << start;
    }
    const QString log = QString::fromUtf8(capture.restore());

    EXPECT_EQ(phoneForms, kStarts);
    EXPECT_EQ(closedCleanly, kStarts);
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        for (const char *word : {"database", "sqlite", "binlog", "corrupt"})
            EXPECT_FALSE(line.contains(QLatin1String(word), Qt::CaseInsensitive)) << line.toStdString();
    }
}

} // namespace
} // namespace corvelle::testing
