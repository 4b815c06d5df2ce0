// Work still waiting when the window's scope goes: the chat list load and requests of the bridge
// outlive both the scope and the bridge, and end by their own time-outs without touching either.
#include "features/telegram/data/tdlib_chat_list_loader.h"
#include "support/app_harness.h"
#include "support/message_capture.h"

#include "../features/telegram/data/bridge_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

TEST(Lifetimes, DisposingTheScopeWhileAChatListLoadAndRequestsWaitEndsCleanly)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    MessageCapture console;
    FakeTdjson fake;
    // TDLib answers the list and its first chat, and nothing after.
    fake.setResponder([&fake](const Json &request) {
        const std::string type = request.value("@type", "");
        if (type == "getChats")
            fake.pushObject({{"@type", "chats"}, {"chat_ids", {1, 2, 3}}, {"@extra", request["@extra"]}});
        else if (type == "getChat" && request["chat_id"] == 1)
            fake.pushObject({{"@type", "chat"}, {"id", 1}, {"title", "One"}, {"@extra", request["@extra"]}});
    });

    std::weak_ptr<TdlibBridge> bridge;
    std::vector<std::shared_ptr<Outcome<JsonObject>>> requests;
    {
        AppHarness app({.initialRoute = QStringLiteral("/main"), .createService = [&] {
                            auto made = std::make_shared<TdlibBridge>(testCredentials);
                            follow(made->initialize());
                            bridge = made;
                            return made;
                        }});
        ASSERT_TRUE(runUntil([&] { return fake.sentOfType("getChat").size() == 2; })) << "the load waits for chat 2";
        auto live = bridge.lock();
        ASSERT_TRUE(live);
        for (const auto timeout : {50ms, 300ms, 2000ms})
            requests.push_back(follow(TdlibBridgeTestAccess::sendForResult(*live, JsonObject(Json{{"@type", "getOption"}}), timeout)));
        EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*live), 4u);
        live.reset();
        app.window.reset(); // the screens, then the scope, go
    }

    // The bridge goes once its disposal has run: the receive thread stopped and joined.
    EXPECT_TRUE(runUntil([&] { return bridge.expired(); }, 5s));
    EXPECT_TRUE(runUntil([&] { return std::all_of(requests.begin(), requests.end(), [](auto &r) { return r->done; }); }, 5s));
    for (const auto &request : requests)
        EXPECT_EQ(errorText(request->error), "TimeoutException: TDLib request timed out: getOption");
    // The load's own time-out comes last, with nobody left to hear of it: its coroutines end
    // without touching the bridge or the scope (AddressSanitizer watches), and report nothing.
    QTest::qWait(int((TdlibChatListLoader::requestTimeout + 500ms).count()));
    drainEvents();
    for (const auto &message : console.messages())
        EXPECT_TRUE(message.type != QtCriticalMsg && message.type != QtFatalMsg) << "reported: " << message.text;
}

} // namespace
} // namespace corvelle::testing
