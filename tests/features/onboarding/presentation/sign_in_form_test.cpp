// SPDX-License-Identifier: GPL-3.0-or-later
// Enter in the sign-in forms: it presses the form's "Continue" from any of its fields, but never
// over a request that is still out, and a rejection gives the field back with its text selected.
#include "auth_screen_harness.h"

#include "core/ui/filled_button.h"
#include "features/telegram/data/tdlib_errors.h"

#include <QApplication>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

using Submission = FakeTelegramService::Submission;
using ::testing::ElementsAre;

class SignInEnterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.emplace(AppHarness::Options{.initialRoute = QStringLiteral("/auth"), .service = service});
        service->completeInitialize();
        app->settle();
        QApplication::setActiveWindow(app->window.get());
        app->settle();
    }

    void publish(const Json &update)
    {
        service->publish(JsonObject(update));
        app->settle();
    }

    void reject(std::size_t submission, const std::string &message)
    {
        service->answerSubmission(submission, std::make_exception_ptr(tdlibExceptionFrom(400, message)));
        app->settle();
    }

    void pressEnter(QWidget *widget)
    {
        QTest::keyClick(widget, Qt::Key_Return);
        app->settle();
    }

    TextField *field(const QString &label) const { return app->find<TextField>(label); }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    std::optional<AppHarness> app;
};

TEST_F(SignInEnterTest, EnterInAnyFieldContinuesOnceUntilTheAnswerComes)
{
    struct Case {
        Json state;
        QString field;
        Submission sent;
    };
    const Json password = authorizationStateWith({{"@type", "authorizationStateWaitPassword"},
                                                  {"password_hint", ""},
                                                  {"has_recovery_email_address", false},
                                                  {"has_passport_data", false},
                                                  {"recovery_email_address_pattern", ""}});
    const Case cases[] = {
        {authorizationState("authorizationStateWaitPhoneNumber"), "Phone number", {"submitPhoneNumber", "x"}},
        {authorizationState("authorizationStateWaitCode"), "Login code", {"submitAuthCode", "x"}},
        {authorizationState("authorizationStateWaitEmailAddress"), "Email address", {"submitEmailAddress", "x"}},
        {authorizationState("authorizationStateWaitEmailCode"), "Email code", {"submitEmailCode", "x"}},
        // The second field of a form continues as its first does.
        {authorizationState("authorizationStateWaitRegistration"), "Last name", {"registerUser", "", "x"}},
        {password, "Two-step verification password", {"submitPassword", "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        publish(c.state);
        TextField *typedInto = field(c.field);
        ASSERT_NE(typedInto, nullptr);
        typedInto->setFocus(Qt::TabFocusReason);
        typedInto->clear();
        QTest::keyClicks(typedInto, QStringLiteral("x"));
        const std::size_t before = service->submissions().size();

        pressEnter(typedInto);
        ASSERT_EQ(service->submissions().size(), before + 1);
        EXPECT_EQ(service->submissions().back(), c.sent);
        // While TDLib has not answered, Enter sends nothing more; the answer lets it again.
        pressEnter(typedInto);
        EXPECT_EQ(service->submissions().size(), before + 1);
        reject(before, "Bad Request");
        pressEnter(typedInto);
        EXPECT_EQ(service->submissions().size(), before + 2);
        service->answerSubmission(before + 1);
        app->settle();
    }
}

TEST_F(SignInEnterTest, EnterDoesNothingWhileContinueIsDisabledOrWhereThereIsNone)
{
    publish(authorizationState("authorizationStateWaitPhoneNumber"));
    TextField *phone = field(QStringLiteral("Phone number"));
    ASSERT_NE(phone, nullptr);
    app->find<FilledButton>(QStringLiteral("Continue"))->setEnabled(false);
    pressEnter(phone);
    EXPECT_TRUE(service->submissions().empty());

    // The QR code's form has no "Continue" and no field: the key goes nowhere.
    publish(authorizationStateWith({{"@type", "authorizationStateWaitOtherDeviceConfirmation"}, {"link", "tg://x"}}));
    pressEnter(app->window.get());
    EXPECT_TRUE(service->submissions().empty());
}

TEST_F(SignInEnterTest, ARejectionGivesTheFieldBackWithItsTextSelected)
{
    publish(authorizationState("authorizationStateWaitCode"));
    TextField *code = field(QStringLiteral("Login code"));
    QTest::keyClicks(code, QStringLiteral("11111"));
    pressEnter(code);
    reject(0, "PHONE_CODE_INVALID");
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_EQ(code->selectedText(), QStringLiteral("11111"));
    // Typing replaces what was rejected.
    QTest::keyClicks(code, QStringLiteral("22222"));
    EXPECT_EQ(code->text(), QStringLiteral("22222"));

    // Pressed with the mouse, the form's field takes the focus back from the button as well.
    app->click(QStringLiteral("Continue"));
    reject(1, "PHONE_CODE_INVALID");
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_EQ(code->selectedText(), QStringLiteral("22222"));

    // In a form of two fields, the one that Enter was pressed in.
    publish(authorizationState("authorizationStateWaitRegistration"));
    TextField *last = field(QStringLiteral("Last name"));
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(last, QStringLiteral("Leeds"));
    pressEnter(last);
    reject(2, "LASTNAME_INVALID");
    EXPECT_EQ(QApplication::focusWidget(), last);
    EXPECT_EQ(last->selectedText(), QStringLiteral("Leeds"));
}

} // namespace
} // namespace corvelle::testing
