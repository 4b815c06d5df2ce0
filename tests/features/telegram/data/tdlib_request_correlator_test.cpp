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
    EXPECT_THROW(sendForResult(request("loadChats")), StateError);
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
