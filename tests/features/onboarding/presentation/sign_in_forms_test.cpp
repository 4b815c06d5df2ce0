// SPDX-License-Identifier: GPL-3.0-or-later
// The sign-in forms beyond the first three: what each shows and sends, the line that says why
// TDLib rejected a submission, the focus, and the connection line.
#include "auth_screen_harness.h"

#include "core/ui/status_line.h"
#include "core/error/errors.h"
#include "core/ui/text_button.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/qr_decode.h"
#include "features/telegram/data/tdlib_errors.h"

#include <QApplication>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <gmock/gmock.h>

#include <algorithm>
#include <map>

namespace corvelle::testing {
namespace {

using Submission = FakeTelegramService::Submission;
using ::testing::ElementsAre;

std::exception_ptr tdlibError(const std::string &message, int code = 400)
{
    return std::make_exception_ptr(tdlibExceptionFrom(code, message));
}

Json codeState(Json type, bool canResend, int timeout = 60)
{
    Json info = {{"@type", "authenticationCodeInfo"},
                 {"phone_number", "+44 20 7946 0000"},
                 {"type", std::move(type)},
                 {"timeout", timeout}};
    info["next_type"] = canResend ? Json{{"@type", "authenticationCodeTypeSms"}, {"length", 5}} : Json();
    return authorizationStateWith({{"@type", "authorizationStateWaitCode"}, {"code_info", info}});
}

Json passwordState(const std::string &hint, bool recovery, const std::string &pattern = "")
{
    return authorizationStateWith({{"@type", "authorizationStateWaitPassword"},
                                   {"password_hint", hint},
                                   {"has_recovery_email_address", recovery},
                                   {"has_passport_data", false},
                                   {"recovery_email_address_pattern", pattern}});
}

class SignInFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.emplace(AppHarness::Options{.initialRoute = QStringLiteral("/auth"), .service = service});
        service->completeInitialize();
        app->settle();
        app->window->activateWindow();
        QApplication::setActiveWindow(app->window.get());
        app->settle();
    }

    void publish(const Json &update)
    {
        service->publish(JsonObject(update));
        app->settle();
    }

    void reject(std::size_t submission, const std::string &message, int code = 400)
    {
        service->answerSubmission(submission, tdlibError(message, code));
        app->settle();
    }

    /// The rejection line's text, or "hidden".
    QString rejection() const
    {
        auto *line = app->window->findChild<QLabel *>(QStringLiteral("rejectionLine"));
        return line && line->isVisibleTo(app->window.get()) ? line->text() : QStringLiteral("hidden");
    }

    TextField *field(const QString &label) const { return app->find<TextField>(label); }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    std::optional<AppHarness> app;
};

TEST_F(SignInFormsTest, ARejectionShowsUnderTheFormUntilAnEditAPressOrAnotherState)
{
    publish(authorizationState("authorizationStateWaitCode"));
    typeAndContinue(*app, QStringLiteral("11111"));
    EXPECT_EQ(rejection(), "hidden") << "nothing while TDLib has not answered";
    reject(0, "PHONE_CODE_INVALID");
    EXPECT_EQ(rejection(), "That code is not right. Check it and try again.");
    EXPECT_EQ(field(QStringLiteral("Login code"))->text(), "11111") << "the text is kept";
    EXPECT_TRUE(app->find<QAbstractButton>(QStringLiteral("Continue"))->isEnabled());

    // An edit clears it.
    QTest::keyClick(field(QStringLiteral("Login code")), Qt::Key_Backspace);
    EXPECT_EQ(rejection(), "hidden");

    // So does pressing again, before the answer comes.
    reject(0, "PHONE_CODE_INVALID"); // answered already: ignored
    app->click(QStringLiteral("Continue"));
    reject(1, "PHONE_CODE_EXPIRED");
    EXPECT_EQ(rejection(), "That code has expired. Ask for a new one.");
    app->click(QStringLiteral("Continue"));
    EXPECT_EQ(rejection(), "hidden");

    // And a new state: the line does not come back with the form.
    reject(2, "PHONE_CODE_INVALID");
    ASSERT_NE(rejection(), "hidden");
    publish(authorizationState("authorizationStateWaitPassword"));
    EXPECT_EQ(rejection(), "hidden");
    publish(authorizationState("authorizationStateWaitCode"));
    EXPECT_EQ(rejection(), "hidden");
}

TEST_F(SignInFormsTest, OnlyTheAnswerToTheLatestSubmissionOfTheFormShows)
{
    publish(authorizationState("authorizationStateWaitPhoneNumber"));
    typeAndContinue(*app, QStringLiteral("+1"));
    app->click(QStringLiteral("Continue"));
    reject(0, "PHONE_NUMBER_INVALID"); // the earlier press: stale
    EXPECT_EQ(rejection(), "hidden");
    service->answerSubmission(1); // accepted
    app->settle();
    EXPECT_EQ(rejection(), "hidden");

    // An answer that comes after the form changed belongs to the old form.
    typeAndContinue(*app, QStringLiteral("0"));
    publish(authorizationState("authorizationStateWaitCode"));
    reject(2, "PHONE_NUMBER_INVALID");
    EXPECT_EQ(rejection(), "hidden");

    // An error that TDLib says must not be shown, and an update that looks like an error.
    typeAndContinue(*app, QStringLiteral("1"));
    reject(3, "Some internal reason", 406);
    EXPECT_EQ(rejection(), "hidden");
    publish({{"@type", "error"}, {"code", 400}, {"message", "PHONE_CODE_INVALID"}});
    EXPECT_EQ(rejection(), "hidden");
}

TEST_F(SignInFormsTest, EachFormShowsTheRejectionOfItsOwnRequest)
{
    const std::vector<std::tuple<Json, std::string, QString>> rows = {
        {authorizationState("authorizationStateWaitPhoneNumber"), "PHONE_NUMBER_BANNED",
         "This phone number is banned from Telegram."},
        {authorizationState("authorizationStateWaitEmailAddress"), "EMAIL_INVALID", "That email address is not valid."},
        {authorizationState("authorizationStateWaitEmailCode"), "EMAIL_CODE_INVALID",
         "That code is not right. Check it and try again."},
        {authorizationState("authorizationStateWaitRegistration"), "FIRSTNAME_INVALID",
         "That first name is not valid. Use 1 to 64 characters."},
        {passwordState("", false), "PASSWORD_HASH_INVALID", "That password is not right."},
        {passwordState("", false), "Too Many Requests: retry after 125", "Too many attempts. Try again in 3 minutes."},
    };
    for (const auto &[state, message, expected] : rows) {
        publish(state);
        app->click(QStringLiteral("Continue"));
        reject(service->submissions().size() - 1, message);
        EXPECT_EQ(rejection(), expected) << state.dump();
    }
}

TEST_F(SignInFormsTest, TheCodeFormSaysWhereTheCodeWentAndCanAskForAnotherWay)
{
    publish(codeState({{"@type", "authenticationCodeTypeSms"}, {"length", 5}}, true));
    EXPECT_THAT(app->visibleTexts().join('\n').toStdString(),
                ::testing::HasSubstr("We sent the code by SMS to +44 20 7946 0000."));
    app->clock.advance(std::chrono::seconds(60));
    app->settle();
    app->click(QStringLiteral("Send the code another way"));
    EXPECT_THAT(service->submissions(), ElementsAre(Submission{"resendAuthenticationCode"}));
    reject(0, "SEND_CODE_UNAVAILABLE");
    EXPECT_EQ(rejection(), "The code cannot be sent another way.");

    publish(codeState({{"@type", "authenticationCodeTypeTelegramMessage"}, {"length", 5}}, false));
    EXPECT_THAT(app->visibleTexts().join('\n').toStdString(),
                ::testing::HasSubstr("We sent the code to the Telegram app on your other device."));
    EXPECT_EQ(app->find<TextButton>(QStringLiteral("Send the code another way")), nullptr) << "no next way, no button";
}

TEST_F(SignInFormsTest, TheCodeCanBeSentAnotherWayOnlyOnceItsTimeoutHasPassed)
{
    using std::chrono::milliseconds;
    const auto resend = [&] { return app->window->findChild<TextButton *>(QStringLiteral("resendCode")); };
    publish(codeState({{"@type", "authenticationCodeTypeSms"}, {"length", 5}}, true, 65));
    struct Step {
        milliseconds advance;
        const char *label;
        bool enabled;
    };
    const Step steps[] = {
        {milliseconds(0), "Send the code another way in 1:05", false},
        {milliseconds(999), "Send the code another way in 1:05", false},
        {milliseconds(1), "Send the code another way in 1:04", false},
        {milliseconds(22'000), "Send the code another way in 0:42", false},
        {milliseconds(41'999), "Send the code another way in 0:01", false},
        {milliseconds(1), "Send the code another way", true},
    };
    for (const Step &step : steps) {
        app->clock.advance(step.advance);
        app->settle();
        ASSERT_NE(resend(), nullptr);
        EXPECT_EQ(resend()->label(), step.label);
        EXPECT_EQ(resend()->accessibleName(), step.label);
        EXPECT_EQ(resend()->isEnabled(), step.enabled) << step.label;
        if (!step.enabled) {
            QTest::mouseClick(resend(), Qt::LeftButton);
            app->settle();
            EXPECT_TRUE(service->submissions().empty()) << "pressed while it waits: " << step.label;
        }
    }
    EXPECT_EQ(app->clock.pendingTimers(), 0u) << "nothing ticks once it may be pressed";
    app->click(QStringLiteral("Send the code another way"));
    EXPECT_THAT(service->submissions(), ElementsAre(Submission{"resendAuthenticationCode"}));

    // The next way's state starts its own wait; TDLib repeating a state does not restart it.
    publish(codeState({{"@type", "authenticationCodeTypeCall"}, {"length", 5}}, true, 30));
    EXPECT_EQ(resend()->label(), "Send the code another way in 0:30");
    app->clock.advance(std::chrono::seconds(10));
    publish(codeState({{"@type", "authenticationCodeTypeCall"}, {"length", 5}}, true, 30));
    app->clock.advance(std::chrono::seconds(1));
    app->settle();
    EXPECT_EQ(resend()->label(), "Send the code another way in 0:19");

    // A state without a wait can be pressed at once.
    publish(codeState({{"@type", "authenticationCodeTypeSms"}, {"length", 6}}, true, 0));
    EXPECT_TRUE(resend()->isEnabled());
    EXPECT_EQ(resend()->label(), "Send the code another way");
}

TEST_F(SignInFormsTest, TheCodeFieldTakesTextForAWordOrAPhraseAndDigitsOtherwise)
{
    const std::pair<const char *, InputKind> cases[] = {
        {"authenticationCodeTypeSmsWord", InputKind::PlainText},
        {"authenticationCodeTypeSmsPhrase", InputKind::PlainText},
        {"authenticationCodeTypeSms", InputKind::Number},
        {"authenticationCodeTypeTelegramMessage", InputKind::Number},
        {"authenticationCodeTypeCall", InputKind::Number},
        {"authenticationCodeTypeMissedCall", InputKind::Number},
        {"authenticationCodeTypeFragment", InputKind::Number},
        {"authenticationCodeTypeFirebaseAndroid", InputKind::Number},
        {"authenticationCodeTypeCarrierPigeon", InputKind::Number},
    };
    for (const auto &[type, kind] : cases) {
        publish(codeState({{"@type", type}}, false));
        TextField *code = field(QStringLiteral("Login code"));
        ASSERT_NE(code, nullptr) << type;
        EXPECT_EQ(code->inputKind(), kind) << type;
        EXPECT_EQ(code->inputMethodHints().testFlag(Qt::ImhDigitsOnly), kind == InputKind::Number) << type;
    }
    // A phrase is sent as typed between its ends.
    publish(codeState({{"@type", "authenticationCodeTypeSmsPhrase"}, {"first_word", "blue"}}, false));
    typeAndContinue(*app, QStringLiteral(" blue sky morning "));
    EXPECT_THAT(service->submissions(), ElementsAre(Submission{"submitAuthCode", "blue sky morning"}));
}

TEST_F(SignInFormsTest, TheEmailCodeFormOffersAResetOfTheAddressWhereTdlibAllowsOne)
{
    struct Case {
        Json resetState;
        const char *note; // nullptr: none
        const char *button;
    };
    const Case cases[] = {
        {Json(), nullptr, nullptr},
        {Json{{"@type", "emailAddressResetStateAvailable"}, {"wait_period", 604800}},
         "No access to this email? Reset the address: it takes 7 days, and the code then goes to your phone.",
         "Reset email address"},
        {Json{{"@type", "emailAddressResetStateAvailable"}, {"wait_period", 0}},
         "No access to this email? Reset the address, and the code goes to your phone.", "Reset email address"},
        {Json{{"@type", "emailAddressResetStatePending"}, {"reset_in", 90'061}},
         "The email address will be reset in 1 day 1 hour; the code then goes to your phone.",
         "Reset it now if possible"},
    };
    for (const Case &c : cases) {
        publish(authorizationStateWith(
            {{"@type", "authorizationStateWaitEmailCode"},
             {"allow_apple_id", false},
             {"allow_google_id", false},
             {"code_info",
              {{"@type", "emailAddressAuthenticationCodeInfo"}, {"email_address_pattern", "a***@b.c"}, {"length", 6}}},
             {"email_address_reset_state", c.resetState}}));
        ASSERT_NE(field(QStringLiteral("Email code")), nullptr);
        const QStringList texts = app->visibleTexts();
        const bool offered = app->find<TextButton>(QStringLiteral("Reset email address"))
            || app->find<TextButton>(QStringLiteral("Reset it now if possible"));
        if (!c.note) {
            EXPECT_FALSE(offered) << "no reset, no button";
            continue;
        }
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.note))) << texts.join('\n').toStdString();
        const std::size_t before = service->submissions().size();
        app->click(QString::fromUtf8(c.button));
        ASSERT_EQ(service->submissions().size(), before + 1);
        EXPECT_EQ(service->submissions().back(), Submission{"resetAuthenticationEmailAddress"});
    }
}

TEST_F(SignInFormsTest, ThePhoneFormOffersTheQrCodeWhichShowsTheLatestLink)
{
    publish(authorizationState("authorizationStateWaitPhoneNumber"));
    app->click(QStringLiteral("Sign in with a QR code instead"));
    EXPECT_THAT(service->submissions(), ElementsAre(Submission{"requestQrCodeAuthentication"}));

    for (const std::string link : {"tg://login?token=AQID-first", "tg://login?token=BAUG_second"}) {
        publish(authorizationStateWith({{"@type", "authorizationStateWaitOtherDeviceConfirmation"}, {"link", link}}));
        auto *code = app->find<QrCodeView>();
        ASSERT_NE(code, nullptr);
        EXPECT_GE(code->modulePixels(), QrCodeView::kMinimumModulePixels);
        EXPECT_EQ(decodeQrCodes(app->window->grab().toImage()), QStringList{QString::fromStdString(link)});
    }
    EXPECT_THAT(app->visibleTexts(),
                ::testing::Contains(QStringLiteral(
                    "Scan this code with Telegram on your phone: Settings → Devices → Link Desktop Device.")));
}

TEST_F(SignInFormsTest, EveryFormAfterThePhoneNumberLeadsBackToItWithTheNumberKept)
{
    const QString number = QStringLiteral("+44 20 7946 0000");
    publish(authorizationState("authorizationStateWaitPhoneNumber"));
    typeAndContinue(*app, number);
    service->answerSubmission(0);
    app->settle();

    struct Row {
        const char *name;
        Json state;
        QString body;
        const char *button = "Use another phone number";
        bool onTheRecoveryForm = false;
    };
    const QString premium = QStringLiteral("message: This account can sign in to this app only with Telegram Premium. "
                                           "Telegram Premium can be bought in an "
                                           "official Telegram app.");
    const std::vector<Row> rows = {
        {"code", codeState({{"@type", "authenticationCodeTypeSms"}, {"length", 5}}, true), "form: Login code"},
        {"email address", authorizationState("authorizationStateWaitEmailAddress"), "form: Email address"},
        {"email code", authorizationState("authorizationStateWaitEmailCode"), "form: Email code"},
        {"password", passwordState("my cat", true), "form: Two-step verification password"},
        {"recovery", passwordState("my cat", true, "a***@example.com"), "form: Recovery code",
         "Use another phone number", true},
        {"registration", authorizationState("authorizationStateWaitRegistration"), "form: First name"},
        {"premium", authorizationState("authorizationStateWaitPremiumPurchase"), premium},
        {"QR code",
         authorizationStateWith(
             {{"@type", "authorizationStateWaitOtherDeviceConfirmation"}, {"link", "tg://login?token=a"}}),
         "qr: tg://login?token=a", "Use a phone number instead"},
        {"QR code to come", authorizationState("authorizationStateWaitOtherDeviceConfirmation"), "placeholder",
         "Use a phone number instead"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        publish(row.state);
        if (row.onTheRecoveryForm) {
            app->click(QStringLiteral("Forgot password?"));
            service->answerSubmission(service->submissions().size() - 1);
            app->settle();
        }
        ASSERT_EQ(shownBody(*app), row.body);
        const std::size_t sent = service->submissions().size();
        const std::size_t logOuts = service->requestsOf<telegram_request::LogOut>().size();
        app->click(QString::fromLatin1(row.button));

        if (row.button != std::string("Use another phone number")) {
            // TDLib takes no number while the QR code waits: the sign-in is given up.
            EXPECT_EQ(service->requestsOf<telegram_request::LogOut>().size(), logOuts + 1);
            EXPECT_EQ(service->submissions().size(), sent);
            service->failAll<telegram_request::LogOut>(tdlibError("Request aborted", 500));
            continue;
        }
        EXPECT_EQ(service->submissions().size(), sent) << "going back sends nothing";
        ASSERT_EQ(shownBody(*app), "form: Phone number");
        EXPECT_EQ(field(QStringLiteral("Phone number"))->text(), number);
        EXPECT_EQ(QApplication::focusWidget(), field(QStringLiteral("Phone number")));
        EXPECT_NE(app->find<QAbstractButton>(QStringLiteral("Sign in with a QR code instead")), nullptr);

        app->click(QStringLiteral("Continue"));
        ASSERT_EQ(service->submissions().size(), sent + 1);
        EXPECT_EQ(service->submissions().back(), (Submission{"submitPhoneNumber", number.toStdString()}));
        // TDLib takes it and says the same state again (a new code to the same number, say): the
        // form of that state shows.
        service->answerSubmission(sent);
        app->settle();
        EXPECT_EQ(shownBody(*app), row.onTheRecoveryForm ? "form: Two-step verification password" : row.body);
    }
}

TEST_F(SignInFormsTest, GoingBackToThePhoneNumberLastsUntilTdlibMovesOn)
{
    publish(codeState({{"@type", "authenticationCodeTypeSms"}, {"length", 5}}, false));
    app->click(QStringLiteral("Use another phone number"));
    typeAndContinue(*app, QStringLiteral("+1"));
    reject(0, "PHONE_NUMBER_INVALID");
    EXPECT_EQ(shownBody(*app), "form: Phone number") << "a rejected number stays on the phone form";
    EXPECT_NE(rejection(), "hidden");
    app->click(QStringLiteral("Continue"));

    // TDLib repeating the state it is in changes nothing; a new one shows its form.
    publish(codeState({{"@type", "authenticationCodeTypeSms"}, {"length", 5}}, false));
    EXPECT_EQ(shownBody(*app), "form: Phone number");
    publish(codeState({{"@type", "authenticationCodeTypeTelegramMessage"}, {"length", 5}}, false));
    EXPECT_EQ(shownBody(*app), "form: Login code");
    EXPECT_EQ(rejection(), "hidden");
    // A late answer to the number belongs to the phone form that is gone.
    service->answerSubmission(1);
    app->settle();
    EXPECT_EQ(shownBody(*app), "form: Login code");
}

TEST_F(SignInFormsTest, RegistrationShowsTheTermsAndSendsTheTrimmedName)
{
    const std::string terms = "Telegram's terms.\n" + std::string(4000, 'x');
    publish(
        authorizationStateWith({{"@type", "authorizationStateWaitRegistration"},
                                {"terms_of_service",
                                 {{"text", {{"@type", "formattedText"}, {"text", terms}, {"entities", Json::array()}}},
                                  {"min_user_age", 0},
                                  {"show_popup", false}}}}));
    auto *shownTerms = app->find<QPlainTextEdit>(QStringLiteral("Terms of service"));
    ASSERT_NE(shownTerms, nullptr);
    EXPECT_EQ(shownTerms->toPlainText().toStdString(), terms);
    EXPECT_EQ(app->window->size(), QSize(480, 800)) << "long terms scroll; the window does not grow";

    QTest::keyClicks(field(QStringLiteral("First name")), QStringLiteral("  Ann "));
    QTest::keyClicks(field(QStringLiteral("Last name")), QStringLiteral(" Lee "));
    app->click(QStringLiteral("Continue"));
    EXPECT_THAT(service->submissions(), ElementsAre(Submission{"registerUser", "Ann", "Lee"}));
}

TEST_F(SignInFormsTest, APasswordCanBeRecoveredWithANewOne)
{
    publish(passwordState("my cat", true));
    EXPECT_THAT(app->visibleTexts(), ::testing::Contains(QStringLiteral("Hint: my cat")));
    app->click(QStringLiteral("Forgot password?"));
    EXPECT_THAT(service->submissions(), ElementsAre(Submission{"requestPasswordRecovery"}));
    EXPECT_EQ(shownBody(*app), "form: Two-step verification password") << "until TDLib accepts";
    service->answerSubmission(0);
    publish(passwordState("my cat", true, "a***@example.com"));
    EXPECT_EQ(shownBody(*app), "form: Recovery code");
    EXPECT_THAT(app->visibleTexts(),
                ::testing::Contains(QStringLiteral("We sent a recovery code to a***@example.com")));

    // Without a new password, nothing is sent: it would remove two-step verification.
    QTest::keyClicks(field(QStringLiteral("Recovery code")), QStringLiteral(" 123456 "));
    app->click(QStringLiteral("Continue"));
    EXPECT_EQ(rejection(), "Choose a new password.");
    EXPECT_EQ(service->submissions().size(), 1u);

    QTest::keyClicks(field(QStringLiteral("New password")), QStringLiteral(" new one"));
    QTest::keyClicks(field(QStringLiteral("New password hint")), QStringLiteral("new "));
    app->click(QStringLiteral("Continue"));
    EXPECT_EQ(service->submissions().back(), (Submission{"recoverPassword", "123456", " new one", "new"}));
    reject(1, "PASSWORD_RECOVERY_EXPIRED");
    EXPECT_EQ(rejection(), "That recovery code has expired. Ask for a new one.");

    app->click(QStringLiteral("Use my password instead"));
    app->settle();
    EXPECT_EQ(shownBody(*app), "form: Two-step verification password");
    // Without a recovery address, no way to recover is offered.
    publish(passwordState("", false));
    EXPECT_EQ(app->find<TextButton>(QStringLiteral("Forgot password?")), nullptr);
    EXPECT_FALSE(app->visibleTexts().join('\n').contains(QStringLiteral("Hint:")));
}

TEST_F(SignInFormsTest, ANewFormTakesTheFocusAndARepeatedStateKeepsItWithTheCursor)
{
    const std::vector<std::pair<Json, QString>> forms = {
        {authorizationState("authorizationStateWaitPhoneNumber"), "Phone number"},
        {codeState({{"@type", "authenticationCodeTypeSms"}, {"length", 5}}, true), "Login code"},
        {authorizationState("authorizationStateWaitEmailAddress"), "Email address"},
        {authorizationState("authorizationStateWaitEmailCode"), "Email code"},
        {authorizationState("authorizationStateWaitRegistration"), "First name"},
        {passwordState("", true), "Two-step verification password"},
    };
    for (const auto &[state, label] : forms) {
        publish(state);
        ASSERT_NE(field(label), nullptr) << label.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), field(label)) << label.toStdString();
    }

    // The user types into the second field of a form; TDLib says the same again, then
    // something new for the same form: the field keeps the focus and the cursor its place.
    publish(authorizationState("authorizationStateWaitRegistration"));
    TextField *last = field(QStringLiteral("Last name"));
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(last, QStringLiteral("Leeds"));
    QTest::keyClick(last, Qt::Key_Left);
    publish(authorizationState("authorizationStateWaitRegistration"));
    EXPECT_EQ(field(QStringLiteral("Last name")), last) << "the very same form stays";
    publish(authorizationStateWith(
        {{"@type", "authorizationStateWaitRegistration"}, {"terms_of_service", {{"text", {{"text", "New terms"}}}}}}));
    TextField *rebuilt = field(QStringLiteral("Last name"));
    EXPECT_NE(rebuilt, last);
    EXPECT_EQ(QApplication::focusWidget(), rebuilt);
    EXPECT_EQ(rebuilt->cursorPosition(), 4);
    QTest::keyClick(rebuilt, Qt::Key_Return); // Enter continues the form it was pressed in
    EXPECT_THAT(service->submissions(), ElementsAre(Submission{"registerUser", "", "Leeds"}));
}

/// The names of the widgets that Tab stops at, as the window lays them out: top to bottom, and
/// left to right within a line.
QStringList inReadingOrder(QWidget *window)
{
    std::vector<QWidget *> stops;
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (widget->isVisibleTo(window) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !widget->focusProxy())
            stops.push_back(widget);
    std::stable_sort(stops.begin(), stops.end(), [window](QWidget *a, QWidget *b) {
        const QPoint pa = a->mapTo(window, QPoint());
        const QPoint pb = b->mapTo(window, QPoint());
        return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    QStringList names;
    for (QWidget *widget : stops)
        names << widget->accessibleName();
    return names;
}

/// The names of the widgets that the focus goes through, from the focus widget, with `key`
/// pressed until the focus comes back to where it started (at most twenty presses).
QStringList focusCycle(AppHarness &app, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *start = QApplication::focusWidget();
    QStringList names;
    for (QWidget *focus = start; focus && names.size() < 20;) {
        names << focus->accessibleName();
        QTest::keyClick(focus, key, modifiers);
        app.settle();
        focus = QApplication::focusWidget();
        if (focus == start)
            break;
    }
    return names;
}

TEST_F(SignInFormsTest, TabAndShiftTabGoThroughEveryFormInReadingOrder)
{
    const std::vector<std::pair<QString, Json>> forms = {
        {"phone", authorizationState("authorizationStateWaitPhoneNumber")},
        {"code", codeState({{"@type", "authenticationCodeTypeSms"}, {"length", 5}}, true, 0)},
        {"email", authorizationState("authorizationStateWaitEmailAddress")},
        {"email code", authorizationState("authorizationStateWaitEmailCode")},
        {"registration",
         authorizationStateWith({{"@type", "authorizationStateWaitRegistration"},
                                 {"terms_of_service", {{"text", {{"text", "The terms"}}}}}})},
        {"password", passwordState("my cat", true)},
    };
    auto expectReadingOrder = [this](const QString &form, int stops) {
        SCOPED_TRACE(form.toStdString());
        const QStringList order = inReadingOrder(app->window.get());
        EXPECT_EQ(order.size(), stops) << order.join(", ").toStdString();
        ASSERT_FALSE(order.isEmpty());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->accessibleName(), order.first()) << "the first stop has the focus";
        EXPECT_EQ(focusCycle(*app, Qt::Key_Tab), order);
        QStringList backwards = order;
        std::reverse(backwards.begin() + 1, backwards.end());
        EXPECT_EQ(focusCycle(*app, Qt::Key_Backtab, Qt::ShiftModifier), backwards);
    };
    // Each form after the phone number ends with "Use another phone number"; "Connection
    // settings", under every form, is the last stop.
    const std::map<QString, int> stops = {{"phone", 4},      {"code", 5},         {"email", 4},
                                          {"email code", 4}, {"registration", 6}, {"password", 5}};
    for (const auto &[name, state] : forms) {
        publish(state);
        if (name == "registration") // the terms come first, above the fields
            app->find<QPlainTextEdit>(QStringLiteral("Terms of service"))->setFocus(Qt::TabFocusReason);
        expectReadingOrder(name, stops.at(name));
    }

    app->click(QStringLiteral("Forgot password?"));
    service->answerSubmission(service->submissions().size() - 1);
    publish(passwordState("my cat", true, "a***@example.com"));
    ASSERT_EQ(shownBody(*app), "form: Recovery code");
    expectReadingOrder(QStringLiteral("recovery"), 7);
}

TEST_F(SignInFormsTest, TheConnectionLineShowsWhileTdlibIsNotConnected)
{
    publish(authorizationState("authorizationStateWaitPhoneNumber"));
    TextField *phone = field(QStringLiteral("Phone number"));
    const auto line = [&] {
        auto *status = app->find<StatusLine>();
        return status && !status->text().isEmpty() && app->find<QLabel>(status->text()) ? status->text()
                                                                                        : QStringLiteral("none");
    };
    EXPECT_EQ(line(), "none") << "nothing before TDLib says";
    const std::vector<std::pair<std::string, QString>> states = {
        {"connectionStateWaitingForNetwork", "Waiting for network…"},
        {"connectionStateConnectingToProxy", "Connecting to proxy…"},
        {"connectionStateConnecting", "Connecting…"},
        {"connectionStateUpdating", "Updating…"},
        {"connectionStateReady", "none"},
        {"connectionStateSomethingNew", "none"},
    };
    for (const auto &[state, expected] : states) {
        publish({{"@type", "updateConnectionState"}, {"state", {{"@type", state}}}});
        EXPECT_EQ(line(), expected) << state;
        EXPECT_EQ(field(QStringLiteral("Phone number")), phone) << "the form is left alone";
    }

    // The chat list shows it too.
    publish({{"@type", "updateConnectionState"}, {"state", {{"@type", "connectionStateConnecting"}}}});
    publish(authorizationState("authorizationStateReady"));
    ASSERT_TRUE(runUntil([&] { return app->router().location() == "/main"; }));
    app->settle();
    EXPECT_EQ(line(), "Connecting…");
    publish({{"@type", "updateConnectionState"}, {"state", {{"@type", "connectionStateReady"}}}});
    EXPECT_EQ(line(), "none");
}

TEST(SignInStart, AFailureScrollsInsideTheWindowAndCanBeSelected)
{
    // The least height the window asks for with a failure of one short line.
    const int oneLineHeight = [] {
        auto service = std::make_shared<FakeTelegramService>();
        AppHarness app({.initialRoute = QStringLiteral("/auth"), .service = service});
        service->failInitialize(std::make_exception_ptr(StateError("gone")));
        app.settle();
        if (!app.find<QPlainTextEdit>(QStringLiteral("Failed to start TDLib")))
            return -1;
        return app.window->minimumSizeHint().height();
    }();
    ASSERT_GT(oneLineHeight, 0) << "the short failure shows";

    auto service = std::make_shared<FakeTelegramService>();
    AppHarness app({.initialRoute = QStringLiteral("/auth"), .service = service});
    const std::string longText = "the client is gone\n" + std::string(200, '\n') + std::string(3000, 'y');
    service->failInitialize(std::make_exception_ptr(StateError(longText)));
    app.settle();
    auto *area = app.find<QPlainTextEdit>(QStringLiteral("Failed to start TDLib"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->toPlainText().startsWith("Failed to start TDLib: Bad state: the client is gone"));
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_TRUE(area->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(app.window->size(), QSize(480, 800));
    EXPECT_EQ(app.window->minimumSizeHint().height(), oneLineHeight) << "the text asks for no more room than one line";
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "it scrolls";
}

} // namespace
} // namespace corvelle::testing

namespace corvelle::testing {
namespace {

/// Whether some visible label shows `text` as plain text: exactly these characters, never
/// rendered as markup.
bool showsPlain(AppHarness &app, const QString &text)
{
    for (QLabel *label : app.window->findChildren<QLabel *>()) {
        if (label->isVisibleTo(app.window.get()) && label->text().contains(text))
            return label->textFormat() == Qt::PlainText;
    }
    return false;
}

TEST(OutsideText, MarkupFromTdlibOrAnErrorShowsAsTyped)
{
    const QString markup = QStringLiteral("<b>bold</b> <a href=\"x\">link</a> <img src=\"/etc/passwd\">");
    const std::string raw = markup.toStdString();

    // TDLib's own words: a rejection, a code delivery line with the number TDLib gave, a hint,
    // a terms text, an email pattern.
    {
        auto service = std::make_shared<FakeTelegramService>();
        AppHarness app({.initialRoute = QStringLiteral("/auth"), .service = service});
        service->completeInitialize();
        app.settle();
        const auto publish = [&](const Json &update) {
            service->publish(JsonObject(update));
            app.settle();
        };
        publish(authorizationState("authorizationStateWaitPhoneNumber"));
        app.click(QStringLiteral("Continue"));
        service->answerSubmission(0, std::make_exception_ptr(tdlibExceptionFrom(400, raw)));
        app.settle();
        EXPECT_TRUE(showsPlain(app, markup)) << "a rejection";
        publish(authorizationStateWith(
            {{"@type", "authorizationStateWaitCode"},
             {"code_info", {{"phone_number", raw}, {"type", {{"@type", "authenticationCodeTypeSms"}}}}}}));
        EXPECT_TRUE(showsPlain(app, markup)) << "the delivery line";
        publish(passwordState(raw, false));
        EXPECT_TRUE(showsPlain(app, markup)) << "the hint";
        publish(authorizationStateWith(
            {{"@type", "authorizationStateWaitEmailCode"}, {"code_info", {{"email_address_pattern", raw}}}}));
        EXPECT_TRUE(showsPlain(app, markup)) << "the email pattern";
    }
    // The location of a page that does not exist.
    {
        AppHarness app({.initialRoute = QStringLiteral("/") + markup});
        EXPECT_TRUE(showsPlain(app, QStringLiteral("<b>bold</b>"))) << app.visibleTexts().join('\n').toStdString();
    }
}

} // namespace
} // namespace corvelle::testing

namespace corvelle::testing {
namespace {

TEST_F(SignInFormsTest, MalformedStatesGiveThePlaceholderOrTheirFormAndNeverAnError)
{
    const std::vector<std::pair<Json, QString>> rows = {
        {authorizationStateWith({{"@type", "authorizationStateWaitOtherDeviceConfirmation"}, {"link", 42}}),
         "placeholder"},
        {authorizationStateWith({{"@type", "authorizationStateWaitOtherDeviceConfirmation"}, {"link", ""}}),
         "placeholder"},
        {authorizationStateWith({{"@type", "authorizationStateWaitOtherDeviceConfirmation"}}), "placeholder"},
        {authorizationStateWith(
             {{"@type", "authorizationStateWaitCode"},
              {"code_info", {{"phone_number", "+1"}, {"type", {{"@type", "authenticationCodeTypeTelepathy"}}}}}}),
         "form: Login code"},
        {authorizationStateWith({{"@type", "authorizationStateWaitCode"}, {"code_info", "sms"}}), "form: Login code"},
        {authorizationStateWith({{"@type", "authorizationStateWaitPassword"}, {"password_hint", Json::array()}}),
         "form: Two-step verification password"},
        {authorizationStateWith({{"@type", "authorizationStateWaitRegistration"}, {"terms_of_service", 7}}),
         "form: First name"},
        {authorizationStateWith({{"@type", "authorizationStateWaitEmailCode"}, {"code_info", nullptr}}),
         "form: Email code"},
    };
    for (const auto &[update, expected] : rows) {
        publish(update);
        EXPECT_EQ(shownBody(*app), expected) << update.dump();
    }
    // The code form of an unknown delivery says nothing about where the code went.
    publish(rows[3].first);
    EXPECT_FALSE(app->visibleTexts().join('\n').contains(QStringLiteral("We ")));

    // A connection state that is not an object shows no line, and changes nothing else.
    for (const Json &state : {Json("connectionStateConnecting"), Json(), Json::array(), Json{{"@type", 5}}}) {
        publish({{"@type", "updateConnectionState"}, {"state", state}});
        auto *line = app->find<StatusLine>();
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->text().isEmpty()) << state.dump();
        EXPECT_EQ(shownBody(*app), "form: Login code");
    }
}

} // namespace
} // namespace corvelle::testing
