// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_authorization.h"

#include <gtest/gtest.h>

namespace corvelle {
namespace {

struct StepCase {
    const char *update;
    AuthorizationStep step;
};

// Steps are spelled out here, not taken from the table under test, so that a misspelt or
// swapped name in the table fails.
const StepCase kStepCases[] = {
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitTdlibParameters"}})",
     AuthorizationStep::WaitTdlibParameters},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitPhoneNumber"}})",
     AuthorizationStep::WaitPhoneNumber},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitCode","code_info":{}}})",
     AuthorizationStep::WaitCode},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitPassword"}})",
     AuthorizationStep::WaitPassword},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateReady"}})",
     AuthorizationStep::Ready},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateClosed"}})",
     AuthorizationStep::Closed},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateClosing"}})",
     AuthorizationStep::Closing},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateLoggingOut"}})",
     AuthorizationStep::LoggingOut},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitPremiumPurchase","store_product_id":"p"}})",
     AuthorizationStep::WaitPremiumPurchase},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitEmailAddress"}})",
     AuthorizationStep::WaitEmailAddress},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitEmailCode"}})",
     AuthorizationStep::WaitEmailCode},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitOtherDeviceConfirmation","link":"tg://login?token=a"}})",
     AuthorizationStep::WaitOtherDeviceConfirmation},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitRegistration"}})",
     AuthorizationStep::WaitRegistration},
    // States the program does not know, and names that are close but not equal.
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitEncryptionKey"}})",
     AuthorizationStep::Unknown},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitEmail"}})",
     AuthorizationStep::Unknown},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateready"}})",
     AuthorizationStep::Unknown},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":""}})", AuthorizationStep::Unknown},
    // A state that cannot be read.
    {R"({"@type":"updateAuthorizationState"})", AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":null})", AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":"authorizationStateReady"})",
     AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":["authorizationStateReady"]})",
     AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":{}})", AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":7}})", AuthorizationStep::StateAbsent},
    // The bridge's own update, whatever else it holds.
    {R"({"@type":"x.apiCredentialsMissing"})", AuthorizationStep::ApiCredentialsMissing},
    {R"({"@type":"x.apiCredentialsMissing","authorization_state":{"@type":"authorizationStateReady"}})",
     AuthorizationStep::ApiCredentialsMissing},
    // Not about authorization, even with a state in it.
    {R"({"@type":"updateNewChat","authorization_state":{"@type":"authorizationStateReady"}})",
     AuthorizationStep::NotAuthorization},
    {R"({"authorization_state":{"@type":"authorizationStateReady"}})", AuthorizationStep::NotAuthorization},
    {R"({"@type":"authorizationStateReady"})", AuthorizationStep::NotAuthorization},
};

TEST(AuthorizationStep, EachUpdateMapsToItsStep)
{
    for (const auto &c : kStepCases) {
        const TelegramUpdate update(JsonObject::parse(c.update));
        EXPECT_EQ(authorizationStepOf(update), c.step) << c.update;
        EXPECT_EQ(isAuthorizationUpdate(update), c.step != AuthorizationStep::NotAuthorization) << c.update;
    }
}

TEST(AuthorizationStep, TheMissingCredentialsUpdateReadsBackAsItsStep)
{
    const TelegramUpdate update = apiCredentialsMissingUpdate();
    EXPECT_EQ(update.raw().dump(), R"({"@type":"x.apiCredentialsMissing"})");
    EXPECT_EQ(authorizationStepOf(update), AuthorizationStep::ApiCredentialsMissing);
}

} // namespace
} // namespace corvelle

#include "features/telegram/data/tdlib_authorization.h"

namespace corvelle {
namespace {

AuthorizationDetails detailsOf(const char *state)
{
    return authorizationDetailsOf(TelegramUpdate(
        JsonObject::parse(std::string(R"({"@type":"updateAuthorizationState","authorization_state":)") + state + "}")));
}

TEST(AuthorizationDetails, EachStateGivesWhatItsFormShows)
{
    const AuthorizationDetails code = detailsOf(
        R"({"@type":"authorizationStateWaitCode","code_info":{"@type":"authenticationCodeInfo","phone_number":"+1 555","type":{"@type":"authenticationCodeTypeMissedCall","phone_number_prefix":"+7 900","length":4},"next_type":{"@type":"authenticationCodeTypeCall","length":5},"timeout":60}})");
    EXPECT_EQ(code.step, AuthorizationStep::WaitCode);
    EXPECT_EQ(code.code, (LoginCodeInfo{"+1 555", CodeDelivery::MissedCall, "+7 900", 4, true, 60}));

    const AuthorizationDetails password = detailsOf(
        R"({"@type":"authorizationStateWaitPassword","password_hint":"cat","has_recovery_email_address":true,"has_passport_data":false,"recovery_email_address_pattern":"a***@b.c"})");
    EXPECT_EQ(password.password, (PasswordInfo{"cat", true, "a***@b.c"}));

    EXPECT_EQ(
        detailsOf(
            R"({"@type":"authorizationStateWaitEmailCode","allow_apple_id":false,"allow_google_id":false,"code_info":{"@type":"emailAddressAuthenticationCodeInfo","email_address_pattern":"a***@b.c","length":6},"email_address_reset_state":null})")
            .emailAddressPattern,
        "a***@b.c");
    EXPECT_EQ(
        detailsOf(R"({"@type":"authorizationStateWaitOtherDeviceConfirmation","link":"tg://login?token=x"})").link,
        "tg://login?token=x");
    EXPECT_EQ(
        detailsOf(
            R"({"@type":"authorizationStateWaitRegistration","terms_of_service":{"@type":"termsOfService","text":{"@type":"formattedText","text":"Be nice.","entities":[]},"min_user_age":0,"show_popup":false}})")
            .termsOfService,
        "Be nice.");

    // Each way a code can come.
    const std::pair<const char *, CodeDelivery> deliveries[] = {
        {"authenticationCodeTypeTelegramMessage", CodeDelivery::TelegramMessage},
        {"authenticationCodeTypeSms", CodeDelivery::Sms},
        {"authenticationCodeTypeSmsWord", CodeDelivery::SmsWord},
        {"authenticationCodeTypeSmsPhrase", CodeDelivery::SmsPhrase},
        {"authenticationCodeTypeCall", CodeDelivery::Call},
        {"authenticationCodeTypeFlashCall", CodeDelivery::FlashCall},
        {"authenticationCodeTypeMissedCall", CodeDelivery::MissedCall},
        {"authenticationCodeTypeFragment", CodeDelivery::Fragment},
        {"authenticationCodeTypeFirebaseAndroid", CodeDelivery::FirebaseAndroid},
        {"authenticationCodeTypeFirebaseIos", CodeDelivery::FirebaseIos},
        {"authenticationCodeTypeCarrierPigeon", CodeDelivery::Unknown},
    };
    for (const auto &[type, delivery] : deliveries) {
        const std::string state =
            std::string(R"({"@type":"authorizationStateWaitCode","code_info":{"type":{"@type":")") + type + R"("}}})";
        EXPECT_EQ(detailsOf(state.c_str()).code.delivery, delivery) << type;
    }
}

TEST(AuthorizationDetails, TheEmailCodeStateSaysWhetherTheAddressCanBeReset)
{
    using Kind = EmailAddressReset::Kind;
    const std::pair<const char *, EmailAddressReset> cases[] = {
        {R"(null)", {}},
        {R"({"@type":"emailAddressResetStateAvailable","wait_period":604800})", {Kind::Available, 604800}},
        {R"({"@type":"emailAddressResetStateAvailable","wait_period":0})", {Kind::Available, 0}},
        {R"({"@type":"emailAddressResetStatePending","reset_in":3600})", {Kind::Pending, 3600}},
        {R"({"@type":"emailAddressResetStatePending","reset_in":-5})", {Kind::Pending, 0}},
        {R"({"@type":"emailAddressResetStatePending"})", {Kind::Pending, 0}},
        {R"({"@type":"emailAddressResetStateLater","wait_period":5})", {}},
        {R"("available")", {}},
    };
    for (const auto &[resetState, expected] : cases) {
        const std::string state =
            std::string(
                R"({"@type":"authorizationStateWaitEmailCode","code_info":{"email_address_pattern":"a***@b.c"},"email_address_reset_state":)")
            + resetState + "}";
        EXPECT_EQ(detailsOf(state.c_str()).emailReset, expected) << resetState;
    }
}

TEST(AuthorizationDetails, AMalformedStateReadsAsEmptyAndStillHasItsStep)
{
    const char *states[] = {
        R"({"@type":"authorizationStateWaitCode"})",
        R"({"@type":"authorizationStateWaitCode","code_info":null})",
        R"({"@type":"authorizationStateWaitCode","code_info":{"phone_number":5,"type":"sms","next_type":true}})",
        R"({"@type":"authorizationStateWaitCode","code_info":{"type":{"@type":"authenticationCodeTypeSms","length":-3}}})",
        R"({"@type":"authorizationStateWaitCode","code_info":{"type":{"@type":"authenticationCodeTypeSms","length":99999999999}}})",
        R"({"@type":"authorizationStateWaitCode","code_info":{"type":{"@type":"authenticationCodeTypeSms","length":1.5}}})",
        R"({"@type":"authorizationStateWaitCode","code_info":[]})",
        R"({"@type":"authorizationStateWaitCode","code_info":{"timeout":-60}})",
        R"({"@type":"authorizationStateWaitCode","code_info":{"timeout":"60"}})",
    };
    for (const char *state : states) {
        const AuthorizationDetails details = detailsOf(state);
        EXPECT_EQ(details.step, AuthorizationStep::WaitCode) << state;
        EXPECT_EQ(details.code.length, 0) << state;
        EXPECT_FALSE(details.code.canResend) << state;
        EXPECT_EQ(details.code.resendTimeoutSeconds, 0) << state;
        EXPECT_TRUE(details.code.phoneNumber.empty()) << state;
    }
    EXPECT_EQ(
        detailsOf(
            R"({"@type":"authorizationStateWaitPassword","password_hint":["x"],"has_recovery_email_address":"yes"})")
            .password,
        PasswordInfo{});
    EXPECT_EQ(detailsOf(R"({"@type":"authorizationStateWaitRegistration","terms_of_service":{"text":"plain"}})")
                  .termsOfService,
              "");
    EXPECT_EQ(detailsOf(R"({"@type":"authorizationStateWaitOtherDeviceConfirmation","link":null})").link, "");
}

TEST(ConnectionState, EachUpdateMapsToItsState)
{
    const std::pair<const char *, ConnectionState> cases[] = {
        {R"({"@type":"updateConnectionState","state":{"@type":"connectionStateWaitingForNetwork"}})",
         ConnectionState::WaitingForNetwork},
        {R"({"@type":"updateConnectionState","state":{"@type":"connectionStateConnectingToProxy"}})",
         ConnectionState::ConnectingToProxy},
        {R"({"@type":"updateConnectionState","state":{"@type":"connectionStateConnecting"}})",
         ConnectionState::Connecting},
        {R"({"@type":"updateConnectionState","state":{"@type":"connectionStateUpdating"}})", ConnectionState::Updating},
        {R"({"@type":"updateConnectionState","state":{"@type":"connectionStateReady"}})", ConnectionState::Ready},
        {R"({"@type":"updateConnectionState","state":{"@type":"connectionStateSomethingNew"}})",
         ConnectionState::Unknown},
        {R"({"@type":"updateConnectionState","state":"connectionStateReady"})", ConnectionState::Unknown},
        {R"({"@type":"updateConnectionState"})", ConnectionState::Unknown},
        {R"({"@type":"updateConnectionState","state":{"@type":4}})", ConnectionState::Unknown},
        {R"({"@type":"updateOption","state":{"@type":"connectionStateReady"}})", ConnectionState::Unknown},
    };
    for (const auto &[text, state] : cases) {
        const TelegramUpdate update(JsonObject::parse(text));
        EXPECT_EQ(connectionStateOf(update), state) << text;
    }
    EXPECT_TRUE(isConnectionUpdate(TelegramUpdate(JsonObject::parse(R"({"@type":"updateConnectionState"})"))));
    EXPECT_FALSE(isConnectionUpdate(TelegramUpdate(JsonObject::parse(R"({"@type":"updateAuthorizationState"})"))));
}

} // namespace
} // namespace corvelle
