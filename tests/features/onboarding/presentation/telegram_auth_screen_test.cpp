// SPDX-License-Identifier: GPL-3.0-or-later
#include "auth_screen_harness.h"

#include "core/error/errors.h"
#include "core/ui/app_bar.h"
#include "features/onboarding/presentation/telegram_auth_screen.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "features/telegram/data/tdlib_errors.h"

#include <QSignalSpy>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

using Submission = FakeTelegramService::Submission;

/// The sign-in screen at "/auth" over a fake service whose initialization has completed.
class AuthScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.emplace(AppHarness::Options{.initialRoute = QStringLiteral("/auth"), .service = service});
        service->completeInitialize();
        app->settle();
    }

    void publish(const Json &update)
    {
        service->publish(JsonObject(update));
        app->settle();
    }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    std::optional<AppHarness> app;
};

TEST_F(AuthScreenTest, EachAuthorizationStateHasItsBody)
{
    EXPECT_EQ(shownBody(*app), "placeholder") << "no update yet";
    const QString developer =
        QStringLiteral("message: Developer: TELEGRAM_API_ID / TELEGRAM_API_HASH are not configured.");
    const std::vector<std::pair<Json, QString>> rows = {
        {authorizationState("authorizationStateWaitPhoneNumber"), "form: Phone number"},
        {authorizationState("authorizationStateWaitCode"), "form: Login code"},
        {authorizationState("authorizationStateWaitPassword"), "form: Two-step verification password"},
        {authorizationState("authorizationStateWaitEmailAddress"), "form: Email address"},
        {authorizationState("authorizationStateWaitEmailCode"), "form: Email code"},
        {authorizationState("authorizationStateWaitRegistration"), "form: First name"},
        {authorizationStateWith(
             {{"@type", "authorizationStateWaitOtherDeviceConfirmation"}, {"link", "tg://login?token=a"}}),
         "qr: tg://login?token=a"},
        {authorizationState("authorizationStateWaitPremiumPurchase"),
         "message: This account can sign in to this app only with Telegram Premium. Telegram Premium can be bought "
         "in an official Telegram app."},
        {authorizationState("authorizationStateLoggingOut"), "message: Signing out…"},
        {authorizationState("authorizationStateClosing"), "message: Closing…"},
        {authorizationState("authorizationStateClosed"), "message: Session closed."},
        {authorizationState("authorizationStateWaitTdlibParameters"), "placeholder"},
        {authorizationState("authorizationStateWaitEncryptionKey"), "placeholder"},
        {{{"@type", "updateAuthorizationState"}, {"authorization_state", Json::object()}}, "placeholder"},
        {{{"@type", "updateAuthorizationState"}}, "placeholder"},
        {{{"@type", "x.apiCredentialsMissing"}, {"authorization_state", {{"@type", "authorizationStateWaitCode"}}}},
         developer},
    };
    for (const auto &[update, expected] : rows) {
        publish(update);
        if (expected == developer) {
            EXPECT_TRUE(shownBody(*app).startsWith(developer)) << shownBody(*app).toStdString();
            EXPECT_THAT(shownBody(*app).toStdString(),
                        ::testing::EndsWith("— src/core/config/telegram_api_credentials.h"));
        } else {
            EXPECT_EQ(shownBody(*app), expected) << update.dump();
        }
    }
    EXPECT_EQ(app->router().location(), "/auth");
}

/// Records the text of every message panel that becomes part of a body, shown or not.
class MessageRecorder : public QObject {
public:
    MessageRecorder() { qApp->installEventFilter(this); }
    ~MessageRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            if (auto *panel = qobject_cast<MessagePanel *>(static_cast<QChildEvent *>(event)->child()))
                texts << panel->text();
        return false;
    }
};

TEST_F(AuthScreenTest, FormsHaveTheirInputKindsAndThePasswordIsObscured)
{
    const std::vector<std::tuple<std::string, InputKind, bool>> rows = {
        {"authorizationStateWaitPhoneNumber", InputKind::PhoneNumber, false},
        {"authorizationStateWaitCode", InputKind::Number, false},
        {"authorizationStateWaitEmailAddress", InputKind::Email, false},
        {"authorizationStateWaitEmailCode", InputKind::Number, false},
        {"authorizationStateWaitPassword", InputKind::PlainText, true},
    };
    for (const auto &[state, kind, obscured] : rows) {
        publish(authorizationState(state));
        auto *field = app->find<TextField>();
        ASSERT_NE(field, nullptr) << state;
        EXPECT_EQ(field->inputKind(), kind) << state;
        EXPECT_EQ(field->isObscured(), obscured) << state;
    }
    QTest::keyClicks(app->find<TextField>(), QStringLiteral("abc"));
    EXPECT_EQ(app->find<TextField>()->displayText(), QString::fromUtf8("•••"));
}

TEST_F(AuthScreenTest, WhatIsSentIsTrimmedButThePassword)
{
    const std::vector<std::tuple<std::string, QString, Submission>> rows = {
        {"authorizationStateWaitPhoneNumber", "  +1 555 0100 ", {"submitPhoneNumber", "+1 555 0100"}},
        {"authorizationStateWaitCode", " 12 345\t", {"submitAuthCode", "12 345"}},
        {"authorizationStateWaitPassword", " pass word ", {"submitPassword", " pass word "}},
        {"authorizationStateWaitEmailAddress", " ann@example.com ", {"submitEmailAddress", "ann@example.com"}},
        {"authorizationStateWaitEmailCode", " 2468 ", {"submitEmailCode", "2468"}},
    };
    for (const auto &[state, typed, expected] : rows) {
        publish(authorizationState(state));
        typeAndContinue(*app, typed);
        ASSERT_FALSE(service->submissions().empty());
        EXPECT_EQ(service->submissions().back(), expected);
    }
}

TEST_F(AuthScreenTest, AnEmptyFieldIsSentAndEveryPressSendsAgain)
{
    publish(authorizationState("authorizationStateWaitCode"));
    app->click(QStringLiteral("Continue"));
    app->click(QStringLiteral("Continue"));
    EXPECT_THAT(service->submissions(),
                ::testing::ElementsAre(Submission{"submitAuthCode", ""}, Submission{"submitAuthCode", ""}));
    EXPECT_EQ(shownBody(*app), "form: Login code") << "the screen looks the same after each press";
}

TEST_F(AuthScreenTest, TypedTextSurvivesOtherFormsAndARejection)
{
    publish(authorizationState("authorizationStateWaitPhoneNumber"));
    typeAndContinue(*app, QStringLiteral("+44 20"));
    publish(authorizationState("authorizationStateWaitCode"));
    typeAndContinue(*app, QStringLiteral("00000"));
    // TDLib rejects the code: the form stays with its text.
    service->answerSubmission(1, std::make_exception_ptr(tdlibExceptionFrom(400, "PHONE_CODE_INVALID")));
    app->settle();
    EXPECT_EQ(shownBody(*app), "form: Login code");
    EXPECT_EQ(app->find<TextField>()->text(), "00000");

    publish(authorizationState("authorizationStateWaitPhoneNumber"));
    EXPECT_EQ(app->find<TextField>()->text(), "+44 20");
}

TEST_F(AuthScreenTest, ReadyOverThePasswordFormMovesToTheChatList)
{
    publish(authorizationState("authorizationStateWaitPassword"));
    ASSERT_EQ(shownBody(*app), "form: Two-step verification password");
    MessageRecorder messages;
    service->publish(JsonObject(authorizationState("authorizationStateReady")));
    QSignalSpy navigations(&app->router(), &Router::locationChanged);
    ASSERT_TRUE(runUntil([&] { return navigations.count() == 1; }));
    EXPECT_EQ(app->router().location(), "/main");
    app->settle();
    EXPECT_THAT(messages.texts, ::testing::Contains(QString::fromUtf8("Signed in — redirecting…")));
    EXPECT_EQ(app->window->findChild<TelegramAuthScreen *>(), nullptr);
}

TEST(AuthScreen, ARebuildNeitherNavigatesNorCallsTheListener)
{
    auto service = std::make_shared<FakeTelegramService>();
    AppHarness app({.initialRoute = QStringLiteral("/auth"), .service = service});
    service->publish(JsonObject(authorizationState("authorizationStateWaitPhoneNumber")));
    app.settle();
    QSignalSpy navigations(&app.router(), &Router::locationChanged);
    service->completeInitialize(); // rebuilds the screen, which registers its listener anew
    app.settle();
    EXPECT_EQ(shownBody(app), "form: Phone number");
    EXPECT_EQ(navigations.count(), 0);
    EXPECT_EQ(service->initializeCalls(), 1);
}

TEST(AuthScreen, AStartFailureStaysOnTheSignInRoute)
{
    auto service = std::make_shared<FakeTelegramService>();
    AppHarness app({.initialRoute = QStringLiteral("/auth"), .service = service});
    EXPECT_EQ(shownBody(app), "placeholder");
    service->failInitialize(std::make_exception_ptr(StateError("the client is gone")));
    app.settle();
    EXPECT_EQ(shownBody(app), "Failed to start TDLib: Bad state: the client is gone");
    EXPECT_EQ(app.find<AppBar>()->title(), "Telegram sign-in");
    EXPECT_EQ(app.router().location(), "/auth");
}

} // namespace
} // namespace corvelle::testing
