#include "bridge_fixture.h"

#include "core/error/errors.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/errors.h"

#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

JsonObject request(const char *type) { return JsonObject(Json{{"@type", type}}); }

/// Answers every request that carries "@extra" with `answer` plus that "@extra".
void answerWith(FakeTdjson &fake, Json answer)
{
    fake.setResponder([&fake, answer](const Json &sent) {
        if (!sent.contains("@extra"))
            return;
        Json reply = answer;
        reply["@extra"] = sent["@extra"];
        fake.push(reply.dump());
    });
}

TEST_F(BridgeTest, RequestIdsCountPerBridgeAndRefusedCallsUseNone)
{
    EXPECT_THROW(sendForResult(request("getChats")), StateError);
    initialize();
    answerWith(fake, {{"@type", "ok"}});
    EXPECT_EQ(awaitTask(sendForResult(request("a"))).value->requireString("@extra"), "req0");
    EXPECT_EQ(awaitTask(sendForResult(request("b"))).value->requireString("@extra"), "req1");

    stopBridge();
    bridge = std::make_unique<TdlibBridge>(testCredentials);
    initialize();
    answerWith(fake, {{"@type", "ok"}});
    EXPECT_EQ(awaitTask(sendForResult(request("c"))).value->requireString("@extra"), "req0");
}

TEST_F(BridgeTest, ExtraGoesLastOrReplacesInPlaceAndTheCallersObjectStaysAsItWas)
{
    initialize();
    const JsonObject plain(Json{{"@type", "getChat"}, {"chat_id", 7}});
    const JsonObject withExtra(Json{{"@type", "getChat"}, {"@extra", "mine"}, {"chat_id", 7}});
    follow(sendForResult(plain, 50ms));
    follow(sendForResult(withExtra, 50ms));
    const auto sent = fake.sentTexts();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], R"({"@type":"getChat","chat_id":7,"@extra":"req0"})");
    EXPECT_EQ(sent[2], R"({"@type":"getChat","@extra":"req1","chat_id":7})");
    EXPECT_FALSE(plain.contains("@extra"));
    EXPECT_EQ(withExtra.requireString("@extra"), "mine");
}

TEST_F(BridgeTest, AnswersDecideTheResult)
{
    struct Case {
        const char *answer;
        std::string expected; // the value's "@type", or the error's text
        bool isTypeError = false;
    };
    const std::vector<Case> cases = {
        {R"({"@type":"chats","chat_ids":[]})", "chats"},
        {R"({"no_type":true})", "<none>"},
        {R"({"@type":"error","code":400,"message":"PHONE_NUMBER_INVALID"})", "TdlibException(400, PHONE_NUMBER_INVALID)"},
        {R"({"@type":"error","code":-1,"message":"Request aborted"})", "TdlibException(-1, Request aborted)"},
        {R"({"@type":"error","code":"400","message":"x"})", "", true},
        {R"({"@type":"error","code":400.0,"message":"x"})", "", true},
        {R"({"@type":"error","message":"x"})", "", true},
        {R"({"@type":"error","code":400})", "", true},
        {R"({"@type":"error","code":400,"message":5})", "", true},
    };
    initialize();
    for (const auto &c : cases) {
        fake.setResponder([&](const Json &sent) {
            Json reply = Json::parse(c.answer);
            reply["@extra"] = sent["@extra"];
            fake.push(reply.dump());
        });
        const auto outcome = awaitTask(sendForResult(request("getChats")));
        ASSERT_TRUE(outcome.done) << c.answer;
        if (c.isTypeError) {
            EXPECT_NE(errorAs<TypeError>(outcome.error), nullptr) << c.answer;
        } else if (outcome.error) {
            EXPECT_NE(errorAs<TdlibException>(outcome.error), nullptr) << c.answer;
            EXPECT_EQ(errorText(outcome.error), c.expected);
        } else {
            EXPECT_EQ(outcome.value->typeName().value_or("<none>"), c.expected);
            EXPECT_TRUE(outcome.value->contains("@extra")) << "the answer as TDLib sent it";
        }
    }
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
}

TEST_F(BridgeTest, ObjectsThatAnswerNoWaitingRequestArePublished)
{
    auto seen = collectUpdates();
    initialize();
    auto waiting = follow(sendForResult(request("getChats")));
    fake.push(R"({"@type":"noExtra"})");
    fake.push(R"({"@type":"numberExtra","@extra":0})");
    fake.push(R"({"@type":"unknownId","@extra":"req99"})");
    fake.push(R"({"@type":"chats","@extra":"req0","chat_ids":[]})");
    fake.push(R"({"@type":"duplicate","@extra":"req0"})");
    ASSERT_TRUE(runUntil([&] { return seen->size() == 4; }));
    std::vector<std::string> types;
    for (const auto &update : *seen)
        types.push_back(update.type());
    EXPECT_THAT(types, ::testing::ElementsAre("noExtra", "numberExtra", "unknownId", "duplicate"));
    ASSERT_TRUE(waiting->done);
    EXPECT_EQ(waiting->value->typeName(), "chats");
}

TEST_F(BridgeTest, AnAnswerAfterTheTimeOutIsPublishedAsAnUpdate)
{
    auto seen = collectUpdates();
    initialize();
    const auto outcome = awaitTask(sendForResult(request("getChats"), 30ms));
    EXPECT_EQ(errorText(outcome.error), "TimeoutException: TDLib request timed out: getChats");
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
    fake.push(R"({"@type":"chats","@extra":"req0"})");
    ASSERT_TRUE(runUntil([&] { return seen->size() == 1; }));
    EXPECT_EQ(seen->front().type(), "chats");
}

TEST_F(BridgeTest, AWaitingRequestStillTimesOutAfterDispose)
{
    initialize();
    auto waiting = follow(sendForResult(request("getChat"), 50ms));
    EXPECT_FALSE(awaitTask(bridge->dispose()).error);
    ASSERT_TRUE(runUntil([&] { return waiting->done; }));
    EXPECT_EQ(errorText(waiting->error), "TimeoutException: TDLib request timed out: getChat");
}

TEST_F(BridgeTest, ARequestOutlivingItsBridgeTimesOutWithoutTouchingIt)
{
    initialize();
    auto waiting = follow(sendForResult(request("getChat"), 50ms));
    stopBridge();
    ASSERT_TRUE(runUntil([&] { return waiting->done; }));
    EXPECT_EQ(errorText(waiting->error), "TimeoutException: TDLib request timed out: getChat");
}

} // namespace
} // namespace corvelle::testing
