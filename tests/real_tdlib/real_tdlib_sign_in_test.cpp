// SPDX-License-Identifier: GPL-3.0-or-later
// The sign-in screen over the pinned TDLib, offline: a fresh client reaches the phone number
// form without any network, and a build without credentials gets the developer message.
#include "features/telegram/data/tdlib_bridge.h"
#include "support/app_harness.h"
#include "support/task.h"

#include "../features/onboarding/presentation/auth_screen_harness.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

void showSignIn(std::optional<TelegramApiCredentials> credentials, const QString &expectedBody, bool exact)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    std::shared_ptr<TdlibBridge> bridge;
    {
        AppHarness app({.initialRoute = QStringLiteral("/auth"), .createService = [&] {
                            bridge = std::make_shared<TdlibBridge>(credentials);
                            return bridge;
                        }});
        const bool shown =
            runUntil([&] { return exact ? shownBody(app) == expectedBody : shownBody(app).startsWith(expectedBody); },
                     std::chrono::seconds(30));
        EXPECT_TRUE(shown) << shownBody(app).toStdString();
        app.saveScreenshot(exact ? QStringLiteral("real-tdlib-phone-form")
                                 : QStringLiteral("real-tdlib-no-credentials"));
        // Leave TDLib's database whole before the bridge goes.
        awaitTask(bridge->closeClient(std::chrono::seconds(10)));
    }
}

TEST(RealTdlibSignIn, AFreshClientShowsThePhoneForm)
{
    showSignIn(TelegramApiCredentials{94575, "0123456789abcdef0123456789abcdef"}, QStringLiteral("form: Phone number"),
               true);
}

TEST(RealTdlibSignIn, WithoutCredentialsTheDeveloperMessageShows)
{
    showSignIn(std::nullopt,
               QStringLiteral("message: Developer: TELEGRAM_API_ID / TELEGRAM_API_HASH are not configured."), false);
}

} // namespace
} // namespace corvelle::testing
