#include "features/telegram/domain/authorization_step.h"

#include <gtest/gtest.h>

namespace corvelle {
namespace {

struct StepCase {
    const char *update;
    AuthorizationStep step;
};

// Steps are spelled out here, not taken from the table under test, so that a misspelt or
// swapped name in the table fails.
const StepCase stepCases[] = {
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitTdlibParameters"}})", AuthorizationStep::WaitTdlibParameters},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitPhoneNumber"}})", AuthorizationStep::WaitPhoneNumber},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitCode","code_info":{}}})", AuthorizationStep::WaitCode},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitPassword"}})", AuthorizationStep::WaitPassword},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateReady"}})", AuthorizationStep::Ready},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateClosed"}})", AuthorizationStep::Closed},
    // States the program does not handle, and names that are close but not equal.
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateClosing"}})", AuthorizationStep::Unknown},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateLoggingOut"}})", AuthorizationStep::Unknown},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateready"}})", AuthorizationStep::Unknown},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":""}})", AuthorizationStep::Unknown},
    // A state that cannot be read.
    {R"({"@type":"updateAuthorizationState"})", AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":null})", AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":"authorizationStateReady"})", AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":["authorizationStateReady"]})", AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":{}})", AuthorizationStep::StateAbsent},
    {R"({"@type":"updateAuthorizationState","authorization_state":{"@type":7}})", AuthorizationStep::StateAbsent},
    // The bridge's own update, whatever else it holds.
    {R"({"@type":"x.apiCredentialsMissing"})", AuthorizationStep::ApiCredentialsMissing},
    {R"({"@type":"x.apiCredentialsMissing","authorization_state":{"@type":"authorizationStateReady"}})", AuthorizationStep::ApiCredentialsMissing},
    // Not about authorization, even with a state in it.
    {R"({"@type":"updateNewChat","authorization_state":{"@type":"authorizationStateReady"}})", AuthorizationStep::NotAuthorization},
    {R"({"authorization_state":{"@type":"authorizationStateReady"}})", AuthorizationStep::NotAuthorization},
    {R"({"@type":"authorizationStateReady"})", AuthorizationStep::NotAuthorization},
};

TEST(AuthorizationStep, EachUpdateMapsToItsStep)
{
    for (const auto &c : stepCases) {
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
