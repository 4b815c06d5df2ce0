// SPDX-License-Identifier: GPL-3.0-or-later
#include "bridge_fixture.h"

#include "core/config/version.h"
#include "features/telegram/data/tdlib_device_info.h"

#include "core/error/errors.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/errors.h"

#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds the state object that makes a bridge ask for its start parameters. Tests push it as text
// through dump() or as an object, and may push it more than once.
Json waitParameters()
{
    // Each inner brace pair starts with a string and has two elements, so the JSON library reads
    // the outer list as an object with those keys rather than as an array.
    return {{"@type", "updateAuthorizationState"},
            {"authorization_state", {{"@type", "authorizationStateWaitTdlibParameters"}}}};
}

// Pins that a repeated initialize() changes nothing: the second call must neither make another
// client nor repeat the start request.
TEST_F(BridgeTest, InitializeCreatesOneClientAndSendsOnlyTheStartRequest)
{
    initialize();
    initialize();
    EXPECT_EQ(fake.clientsCreated(), 1);
    // The start request carries no "@extra", so it uses up no request id; that is why the first
    // request with an id in the tests below is "req0".
    EXPECT_THAT(fake.sentTexts(), ElementsAre(R"({"@type":"setLogVerbosityLevel","new_verbosity_level":1})"));
}

// The same log request goes out twice, first through td_execute, which needs no client, and then
// through td_send as the new client's first request. The order of the calls is what matters here.
TEST_F(BridgeTest, TheLogIsQuietedForTheWholeLibraryBeforeTheClientExists)
{
    initialize();
    EXPECT_THAT(fake.executedTexts(), ElementsAre(R"({"@type":"setLogVerbosityLevel","new_verbosity_level":1})"));
    EXPECT_THAT(fake.calls(), ElementsAre("td_execute", "td_create_client_id", "td_send"));
    // The receive thread waits at most two seconds at a time, so that it sees a stop soon.
    ASSERT_TRUE(runUntil([&] { return fake.lastReceiveTimeout() >= 0; }));
    // The value can be read only after the wait above, because the receive thread makes its first
    // call in its own time. 2.0 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(fake.lastReceiveTimeout(), 2.0);
}

TEST_F(BridgeTest, ObjectsBecomeUpdatesInOrderAndWithoutTypeAsUnknown)
{
    // Subscribing comes before initialize(), since a subscriber does not get updates published
    // before it joined.
    auto seen = collectUpdates();
    initialize();
    fake.push(R"({"@type":"updateOption","name":"version"})");
    // Valid JSON, but without "@type": the update reports the type "unknown" while its raw object
    // stays as received, with no "@type" added to it.
    fake.push(R"({"no_type":1})");
    ASSERT_TRUE(runUntil([&] { return seen->size() == 2; }));
    EXPECT_EQ((*seen)[0].type(), "updateOption");
    EXPECT_EQ((*seen)[1].type(), "unknown");
    EXPECT_EQ((*seen)[1].raw().dump(), R"({"no_type":1})") << "published as TDLib sent it";
    EXPECT_EQ((*seen)[0].toString(), "TelegramUpdate(updateOption, {@type: updateOption, name: version})");
}

// Five states go in and two of them ask for parameters, so two parameter requests must come out.
// The test pushes no answer to the first, which shows that the second does not depend on one.
TEST_F(BridgeTest, WaitTdlibParametersIsAnsweredWithTheParametersEachTime)
{
    auto steps = collectSteps();
    initialize();
    fake.push(waitParameters().dump());
    fake.push(
        R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitPhoneNumber"}})");
    // This state has no "authorization_state" and the next has one without a "@type". Both still
    // count as a step, which is why the wait below expects five, and neither may trigger a
    // request.
    fake.push(R"({"@type":"updateAuthorizationState"})");
    fake.push(R"({"@type":"updateAuthorizationState","authorization_state":{}})");
    fake.push(waitParameters().dump());
    ASSERT_TRUE(runUntil([&] { return steps->size() == 5; }));

    const auto parameters = fake.sentOfType("setTdlibParameters");
    ASSERT_EQ(parameters.size(), 2u);
    const std::string directory = dataHome.path().toStdString() + "/Corvelle/tdlib";
    // Compares the whole text, so a changed order of members fails as well as a changed value.
    // Directory, language and device differ between machines and are therefore put in at run time.
    EXPECT_EQ(parameters[0].dump(),
              R"({"@type":"setTdlibParameters","database_directory":")" + directory
                  + R"(","use_message_database":true,"use_secret_chats":false,"api_id":12345,)"
                    R"("api_hash":"0123456789abcdef0123456789abcdef","system_language_code":")"
                  + systemLanguageCode() + R"(","device_model":")" + deviceModel() + R"(","application_version":")"
                  + kApplicationVersion + R"(","@extra":"req0"})");
    EXPECT_EQ(fake.sent().size(), 3u) << "the start request and two parameter requests, nothing else";
    EXPECT_EQ(steps->front(), AuthorizationStep::WaitTdlibParameters) << "the state itself is in the session too";
}

// The answer to setTdlibParameters decides what the session shows, but a refusal counts only while
// the session still waits for the parameters. Each row runs the exchange once on a new bridge.
TEST_F(BridgeTest, ARefusedStartIsInTheSessionWithTdlibsMessageUnlessTdlibMovedOn)
{
    struct Case {
        const char *name;
        Json answer;
        // When true, TDLib reports the next state before its answer to the parameters arrives.
        bool movesOnFirst;
        AuthorizationStep expected;
        std::string failure;
    };
    const Json refusal = {{"@type", "error"}, {"code", 400}, {"message", "Valid api_id must be provided"}};
    const std::vector<Case> cases = {
        {"refused", refusal, false, AuthorizationStep::StartRefused, "Valid api_id must be provided"},
        {"accepted", {{"@type", "ok"}}, false, AuthorizationStep::WaitTdlibParameters, ""},
        {"refused after TDLib moved on", refusal, true, AuthorizationStep::WaitPhoneNumber, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bridge brings a new session, so the step and failure text of one row cannot carry
        // over into the next.
        stopBridge();
        bridge = std::make_unique<TdlibBridge>(kTestCredentials);
        auto steps = collectSteps();
        initialize();
        // Empties the record so that the count of one and at(0) below refer to this row's
        // parameter request and not to one from an earlier row.
        fake.clearSent();
        fake.push(waitParameters().dump());
        ASSERT_TRUE(runUntil([&] { return fake.sentOfType("setTdlibParameters").size() == 1; }));
        // Pushed ahead of the answer, so the session is already at WaitPhoneNumber when the
        // refusal comes in. The refusal must then leave both the step and the failure text alone.
        if (c.movesOnFirst)
            fake.push(
                R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateWaitPhoneNumber"}})");
        Json answer = c.answer;
        // The answer is matched by its "@extra", so the id has to be copied from the request that
        // was really sent.
        answer["@extra"] = fake.sentOfType("setTdlibParameters").at(0)["@extra"];
        fake.pushObject(answer);
        // An empty pending table says that the answer was matched, not yet that the session has
        // taken it in; draining the events afterwards lets that happen before the state is read.
        ASSERT_TRUE(runUntil([&] { return TdlibBridgeTestAccess::pendingRequests(*bridge) == 0; }));
        drainEvents();
        EXPECT_EQ(bridge->session()->state().authorization.step, c.expected);
        EXPECT_EQ(bridge->session()->state().authorization.startFailure, c.failure);
        // The bridge goes on receiving.
        fake.push(R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateClosed"}})");
        // The emptiness test comes first because back() on an empty vector is undefined.
        EXPECT_TRUE(runUntil([&] { return !steps->empty() && steps->back() == AuthorizationStep::Closed; }));
    }
}

// With no credentials, the state that asks for parameters leads to a second step in place of a
// request.
TEST_F(BridgeTest, WithoutCredentialsTheBridgePublishesThatTheyAreMissing)
{
    stopBridge();
    bridge = std::make_unique<TdlibBridge>(std::nullopt);
    auto steps = collectSteps();
    initialize();
    fake.push(waitParameters().dump());
    // One pushed object gives two steps: the state as TDLib reported it, then the bridge's own
    // finding that it cannot answer.
    ASSERT_TRUE(runUntil([&] { return steps->size() == 2; }));
    EXPECT_EQ((*steps)[1], AuthorizationStep::ApiCredentialsMissing);
    EXPECT_TRUE(fake.sentOfType("setTdlibParameters").empty());
}

// Checks the exact text of each sign-in request. Spaces around a phone number or password must
// survive, because trimming them would change what the user typed.
TEST_F(BridgeTest, SignInRequestsGoOutAsTdlibDocumentsThemWithTheTextUnchanged)
{
    initialize();
    // Removes the start request from the record, so the final count can be compared with the
    // number of rows.
    fake.clearSent();
    // TDLib accepts each one.
    fake.setResponder([this](const Json &sent) { fake.pushObject({{"@type", "ok"}, {"@extra", sent["@extra"]}}); });
    // Holds functions rather than tasks, because a task begins to run when it is made. Started one
    // at a time, the requests take the ids "req0" to "req10" in the order of the rows.
    const std::vector<std::pair<std::function<QCoro::Task<>()>, std::string>> requests = {
        {[&] { return bridge->submit(telegram_request::SetPhoneNumber{"  +1 555 0100 "}); },
         R"({"@type":"setAuthenticationPhoneNumber","phone_number":"  +1 555 0100 ","@extra":"req0"})"},
        {[&] { return bridge->submit(telegram_request::CheckCode{"12345"}); },
         R"({"@type":"checkAuthenticationCode","code":"12345","@extra":"req1"})"},
        {[&] { return bridge->submit(telegram_request::CheckPassword{" secret "}); },
         R"({"@type":"checkAuthenticationPassword","password":" secret ","@extra":"req2"})"},
        {[&] { return bridge->submit(telegram_request::SetEmailAddress{"ann@example.com"}); },
         R"({"@type":"setAuthenticationEmailAddress","email_address":"ann@example.com","@extra":"req3"})"},
        {[&] { return bridge->submit(telegram_request::CheckEmailCode{"2468"}); },
         R"({"@type":"checkAuthenticationEmailCode","code":{"@type":"emailAddressAuthenticationCode","code":"2468"},"@extra":"req4"})"},
        {[&] {
             // The empty last name is sent as an empty string, not left out, and the bridge adds
             // "disable_notification" by itself.
             return bridge->submit(telegram_request::RegisterUser{"Ann", ""});
         },
         R"({"@type":"registerUser","first_name":"Ann","last_name":"","disable_notification":false,"@extra":"req5"})"},
        {[&] { return bridge->submit(telegram_request::RequestQrCode{}); },
         R"({"@type":"requestQrCodeAuthentication","other_user_ids":[],"@extra":"req6"})"},
        {[&] { return bridge->submit(telegram_request::ResendCode{}); },
         R"({"@type":"resendAuthenticationCode","reason":{"@type":"resendCodeReasonUserRequest"},"@extra":"req7"})"},
        {[&] { return bridge->submit(telegram_request::RequestPasswordRecovery{}); },
         R"({"@type":"requestAuthenticationPasswordRecovery","@extra":"req8"})"},
        {[&] {
             return bridge->submit(telegram_request::RecoverPassword{"123456", " new ", ""});
         },
         R"({"@type":"recoverAuthenticationPassword","recovery_code":"123456","new_password":" new ","new_hint":"","@extra":"req9"})"},
        {[&] { return bridge->submit(telegram_request::ResetEmailAddress{}); },
         R"({"@type":"resetAuthenticationEmailAddress","@extra":"req10"})"},
    };
    for (const auto &[request, expected] : requests) {
        // Waiting for each request to finish before starting the next keeps back() pointing at the
        // request just made.
        const auto outcome = awaitTask(request());
        EXPECT_FALSE(outcome.error) << errorText(outcome.error);
        EXPECT_EQ(fake.sentTexts().back(), expected);
    }
    // Equal counts show that each call sent exactly one request, with no repeats and no extra ones
    // in between.
    EXPECT_EQ(fake.sentTexts().size(), requests.size());
}

TEST_F(BridgeTest, ASignInRequestFailsWithTdlibsErrorAndOnlyItsOwnAnswerEndsIt)
{
    initialize();
    // The call runs up to its first wait before it returns, so the request and its id are already
    // in the record on the next line.
    auto code = bridge->submit(telegram_request::CheckCode{"00000"});
    const std::string extra = fake.sent().back()["@extra"];
    // An error that answers something else, and one that answers nothing, are updates.
    auto seen = collectUpdates();
    fake.pushObject({{"@type", "error"}, {"code", 400}, {"message", "PHONE_NUMBER_INVALID"}, {"@extra", "req99"}});
    fake.pushObject({{"@type", "error"}, {"code", 400}, {"message", "PHONE_NUMBER_INVALID"}});
    // Both stray errors must have been handled before the real answer is pushed; otherwise the
    // test would not show that the request outlived them.
    ASSERT_TRUE(runUntil([&] { return seen->size() == 2; }));
    fake.pushObject({{"@type", "error"}, {"code", 400}, {"message", "PHONE_CODE_INVALID"}, {"@extra", extra}});
    const auto outcome = awaitTask(std::move(code));
    const auto *error = errorAs<TdlibException>(outcome.error);
    ASSERT_NE(error, nullptr) << errorText(outcome.error);
    EXPECT_EQ(error->code(), 400);
    // The strays carry PHONE_NUMBER_INVALID, so this text proves which of the three errors ended
    // the request.
    EXPECT_EQ(error->message(), "PHONE_CODE_INVALID");
}

// Unlike submit(), which fails with TDLib's error, send() returns a refusal as one of the two
// kinds of value it can give. An error answer without its code is malformed and still comes out as
// a failure.
TEST_F(BridgeTest, SendGivesTdlibsRefusalAsAValueAndRaisesOnlyAnAnswerItCannotRead)
{
    initialize();
    struct Case {
        const char *what;
        Json answer;
        std::optional<TelegramRejection> refused; // nothing: the answer itself
        bool raised = false;
    };
    const std::vector<Case> cases = {
        {"an ok", {{"@type", "ok"}}, std::nullopt},
        {"a flood wait",
         {{"@type", "error"}, {"code", 429}, {"message", "FLOOD_WAIT_30"}},
         TelegramRejection::FloodWait},
        {"any other refusal",
         {{"@type", "error"}, {"code", 400}, {"message", "SOMETHING_ELSE"}},
         TelegramRejection::Other},
        {"an error without its code", {{"@type", "error"}, {"message", "NO_CODE"}}, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto sent = bridge->send(telegram_request::LogOut{});
        // The rows are const, so the id is written into a copy.
        Json answer = c.answer;
        answer["@extra"] = fake.sent().back()["@extra"];
        fake.pushObject(std::move(answer));
        const auto outcome = awaitTask(std::move(sent));
        if (c.raised) {
            EXPECT_TRUE(outcome.error);
            continue;
        }
        ASSERT_FALSE(outcome.error) << errorText(outcome.error);
        ASSERT_TRUE(outcome.value);
        // There are two layers here: the outcome's optional value, and inside it a variant. get_if
        // gives null when the variant holds the plain answer instead of the refusal.
        const auto *refusal = std::get_if<TdlibException>(&*outcome.value);
        if (!c.refused) {
            EXPECT_EQ(refusal, nullptr);
            continue;
        }
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->rejection(), *c.refused);
        EXPECT_EQ(refusal->message(), c.answer["message"]);
        // The 30 seconds come from the end of the message, FLOOD_WAIT_30; the row has no separate
        // field for the wait.
        if (c.refused == TelegramRejection::FloodWait)
            EXPECT_EQ(refusal->retryAfterSeconds(), 30);
    }
}

// Covers two ways of failing: submit() returns a task that carries the error, whereas
// sendForResult() throws from the call itself.
TEST_F(BridgeTest, OperationsBeforeInitializeFailWithTheStateErrorAndSendNothing)
{
    const std::vector<std::function<QCoro::Task<>()>> submits = {
        [&] { return bridge->submit(telegram_request::SetPhoneNumber{"1"}); },
        [&] { return bridge->submit(telegram_request::CheckCode{"1"}); },
        [&] { return bridge->submit(telegram_request::CheckPassword{"1"}); },
        [&] { return bridge->submit(telegram_request::SetEmailAddress{"1"}); },
        [&] { return bridge->submit(telegram_request::CheckEmailCode{"1"}); },
        [&] {
            return bridge->submit(telegram_request::RegisterUser{"1", "2"});
        },
        [&] { return bridge->submit(telegram_request::RequestQrCode{}); },
        [&] { return bridge->submit(telegram_request::ResendCode{}); },
        [&] { return bridge->submit(telegram_request::RequestPasswordRecovery{}); },
        [&] {
            return bridge->submit(telegram_request::RecoverPassword{"1", "2", "3"});
        },
    };
    for (const auto &submit : submits) {
        auto task = submit(); // the failure comes through the result, not out of the call
        EXPECT_EQ(errorText(awaitTask(std::move(task)).error),
                  "Bad state: TdlibBridge.initialize() must be called first.");
    }
    // No task is awaited here, so the exception has to leave the call directly.
    EXPECT_THROW(sendForResult(JsonObject(Json{{"@type", "loadChats"}})), StateError);
    EXPECT_TRUE(fake.sentTexts().empty());
}

// The byte 0xff cannot occur in UTF-8, so this phone number cannot be written as JSON. The failure
// must come before anything reaches TDLib.
TEST_F(BridgeTest, TextWithoutJsonFormIsRefusedBeforeSending)
{
    initialize();
    const auto outcome = awaitTask(bridge->submit(telegram_request::SetPhoneNumber{"\xff"}));
    EXPECT_NE(errorAs<ArgumentError>(outcome.error), nullptr) << errorText(outcome.error);
    // The one text on record is the start request.
    EXPECT_EQ(fake.sentTexts().size(), 1u);
}

// An id is appended when the request has no "@extra"; when it has one, the value is replaced and
// the member keeps its position. In the second row "mine" becomes "req1", still ahead of
// "chat_id".
TEST_F(BridgeTest, ARequestGoesOutWithItsIdLastOrInPlaceOfAnExtraItHas)
{
    initialize();
    fake.clearSent();
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json{{"@type", "getChat"}, {"chat_id", 5}}, R"({"@type":"getChat","chat_id":5,"@extra":"req0"})"},
        {Json{{"@type", "getChat"}, {"@extra", "mine"}, {"chat_id", 5}},
         R"({"@type":"getChat","@extra":"req1","chat_id":5})"},
        {Json::object(), R"({"@extra":"req2"})"},
    };
    for (const auto &[request, expected] : cases) {
        const JsonObject asGiven(request);
        // Nobody answers; the request ends by its time-out.
        auto waiting = sendForResult(asGiven, std::chrono::milliseconds(1));
        EXPECT_EQ(fake.sentTexts().back(), expected);
        // The id goes into a copy: the caller's object still has its own "@extra", or none.
        EXPECT_EQ(asGiven.json(), request);
        EXPECT_NE(errorAs<TimeoutException>(awaitTask(std::move(waiting)).error), nullptr);
    }
}

TEST_F(BridgeTest, LateSubscribersMissEarlierUpdates)
{
    auto early = collectUpdates();
    initialize();
    fake.push(R"({"@type":"first"})");
    ASSERT_TRUE(runUntil([&] { return early->size() == 1; }));
    // Joins after "first" has been delivered and before "second" is pushed, so exactly one of the
    // two may reach it.
    auto late = collectUpdates();
    fake.push(R"({"@type":"second"})");
    ASSERT_TRUE(runUntil([&] { return early->size() == 2; }));
    // The wait above watches the early list alone; draining makes sure that the late subscriber
    // has had its turn too.
    drainEvents();
    ASSERT_EQ(late->size(), 1u);
    EXPECT_EQ(late->front().type(), "second");
}

TEST_F(BridgeTest, DisposeBeforeInitializeEndsTheStreamOnly)
{
    bool ended = false;
    // The first two handlers are left empty; the third is the one called when the stream ends.
    subscriptions.push_back(bridge->updates().listen({{}, {}, [&] { ended = true; }}));
    EXPECT_FALSE(awaitTask(bridge->dispose()).error);
    EXPECT_TRUE(ended);
    EXPECT_EQ(fake.clientsCreated(), 0);
    bool lateEnded = false;
    subscriptions.push_back(bridge->updates().listen({{}, {}, [&] { lateEnded = true; }}));
    // Someone who subscribes after the end is told of it as well, though perhaps not within
    // listen() itself, hence the wait.
    EXPECT_TRUE(runUntil([&] { return lateEnded; }));
}

TEST_F(BridgeTest, AfterDisposeNothingIsPublishedAndTheThreadStops)
{
    auto seen = collectUpdates();
    initialize();
    // Without this wait the thread might not have entered td_receive yet, and the later check for
    // zero receiving threads could pass before it had even started.
    ASSERT_TRUE(runUntil([&] { return fake.receivingThreads() == 1; })) << "the receive thread is in td_receive";
    EXPECT_FALSE(awaitTask(bridge->dispose()).error);
    // Taken before the push, so it is the baseline for how many more receive calls the stopped
    // loop makes.
    const auto callsAtDispose = fake.receiveCalls();
    // The stop takes effect once the current receive call returns; it returns with this object,
    // which is then not posted, and the thread ends by itself.
    fake.push(R"({"@type":"afterDispose"})");
    ASSERT_TRUE(runUntil([&] { return fake.receivingThreads() == 0; })) << "the receive thread still runs";
    drainEvents();
    EXPECT_TRUE(seen->empty());
    // At most the one call that a stop just missed, at the end of a receive time-out.
    EXPECT_LE(fake.receiveCalls(), callsAtDispose + 1);
}

TEST_F(BridgeTest, AClosedClientEndsItsLoopAndANewBridgeReceivesEverythingOfItsOwn)
{
    initialize();
    ASSERT_TRUE(runUntil([&] { return fake.receivingThreads() == 1; }));
    auto steps = collectSteps();
    // TDLib's last word for a client: nothing comes for it afterwards, and the loop ends with it.
    fake.pushObject(
        {{"@type", "updateAuthorizationState"}, {"authorization_state", {{"@type", "authorizationStateClosed"}}}});
    // Nothing has stopped or disposed the bridge at this point, so the closed state alone must
    // have ended the loop.
    ASSERT_TRUE(runUntil([&] { return fake.receivingThreads() == 0; })) << "the loop ended with its client";
    drainEvents();
    EXPECT_THAT(*steps, ElementsAre(AuthorizationStep::Closed));

    // Quitting now sends the released client nothing and waits for nothing.
    fake.clearSent();
    const auto closed = awaitTask(bridge->closeClient(std::chrono::seconds(5)));
    ASSERT_FALSE(closed.error);
    EXPECT_EQ(closed.value, ClientClose::Closed);
    EXPECT_TRUE(fake.sentOfType("close").empty());

    // The next client, on a bridge of its own, gets its first state even though the old bridge
    // is still there (not yet disposed): no loop of the old one is left to take it.
    TdlibBridge next(kTestCredentials);
    // The handler holds the list through a shared pointer, so the list lives at least as long as
    // the subscription that writes to it.
    auto nextSteps = std::make_shared<std::vector<AuthorizationStep>>();
    auto subscription = next.session()->subscribe([nextSteps](const SessionChange &change, const SessionState &state) {
        if (std::holds_alternative<session_change::Authorization>(change))
            nextSteps->push_back(state.authorization.step);
    });
    ASSERT_FALSE(awaitTask(next.initialize()).error);
    fake.pushObject(waitParameters());
    EXPECT_TRUE(runUntil([&] { return !nextSteps->empty(); }));
    EXPECT_EQ(fake.clientsCreated(), 2);
    awaitTask(next.dispose());
    // Ends the receive call that the disposed bridge's loop may still be in, instead of letting it
    // run out its two seconds.
    fake.interruptReceive();
}

TEST_F(BridgeTest, ANewClientWaitsForTheLoopOfAnEarlierBridgeToEnd)
{
    initialize();
    ASSERT_TRUE(runUntil([&] { return fake.receivingThreads() == 1; }));
    // The old bridge is disposed, its loop still inside td_receive; the new bridge makes its
    // client only once that loop is gone, so that what TDLib says first cannot be dropped by it.
    auto disposing = bridge->dispose();
    TdlibBridge next(kTestCredentials);
    const auto started = follow(next.initialize());
    // Gives the new bridge the chance to go ahead if it were going to; only then does "not done"
    // mean that it is really waiting.
    drainEvents();
    EXPECT_FALSE(started->done);
    EXPECT_EQ(fake.clientsCreated(), 1);
    // The old loop's call now returns, the loop sees the stop and ends, and that releases the
    // waiting initialize().
    fake.interruptReceive();
    ASSERT_TRUE(runUntil([&] { return started->done; }));
    EXPECT_FALSE(started->error);
    EXPECT_EQ(fake.clientsCreated(), 2);
    // The disposal was started but not awaited above, since the old loop had to be still running
    // for this test; its end is collected here.
    awaitTask(std::move(disposing));
    awaitTask(next.dispose());
    fake.interruptReceive();
}

} // namespace
} // namespace corvelle::testing
