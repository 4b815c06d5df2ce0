// SPDX-License-Identifier: GPL-3.0-or-later
#include "bridge_fixture.h"

#include "core/error/errors.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/errors.h"

#include <gmock/gmock.h>

#include <functional>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

JsonObject request(const char *type)
{
    return JsonObject(Json{{"@type", type}});
}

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
    bridge = std::make_unique<TdlibBridge>(kTestCredentials);
    initialize();
    answerWith(fake, {{"@type", "ok"}});
    EXPECT_EQ(awaitTask(sendForResult(request("c"))).value->requireString("@extra"), "req0");
}

TEST_F(BridgeTest, WhenNoAnswerCanComeWaitingRequestsEndAtOnceAndLaterOnesAreRefused)
{
    // The two ways that nothing more can be answered: the bridge disposed, or TDLib's client
    // closed (its last word).
    const struct {
        const char *what;
        std::function<void()> end;
    } endings[] = {
        {"disposed", [this] { EXPECT_FALSE(awaitTask(bridge->dispose()).error); }},
        {"client closed",
         [this] {
             fake.pushObject({{"@type", "updateAuthorizationState"},
                              {"authorization_state", {{"@type", "authorizationStateClosed"}}}});
         }},
    };
    for (const auto &ending : endings) {
        SCOPED_TRACE(ending.what);
        stopBridge();
        bridge = std::make_unique<TdlibBridge>(kTestCredentials);
        initialize();
        auto waiting = follow(sendForResult(request("getChat"), std::chrono::minutes(1)));
        ending.end();
        // The wait ends now, not at its time-out, with what TDLib answers a closing client's.
        ASSERT_TRUE(runUntil([&] { return waiting->done; }, std::chrono::seconds(1)));
        EXPECT_EQ(errorText(waiting->error), "TdlibException(500, Request aborted)");
        EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
        fake.clearSent();
        std::string refusal = "sent";
        try {
            (void)sendForResult(request("getChat"));
        } catch (...) {
            refusal = errorText(std::current_exception());
        }
        EXPECT_EQ(refusal, "TdlibException(500, Request aborted)") << "refused at the call";
        EXPECT_TRUE(fake.sentTexts().empty()) << "nothing goes out";
    }
}

TEST_F(BridgeTest, ARequestOutlivingItsBridgeEndsWithoutTouchingIt)
{
    initialize();
    auto waiting = follow(sendForResult(request("getChat"), std::chrono::minutes(1)));
    stopBridge();
    ASSERT_TRUE(runUntil([&] { return waiting->done; }, std::chrono::seconds(1)));
    EXPECT_EQ(errorText(waiting->error), "TdlibException(500, Request aborted)");
}

} // namespace
} // namespace corvelle::testing
