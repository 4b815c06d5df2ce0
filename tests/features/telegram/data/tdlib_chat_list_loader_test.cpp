#include "bridge_fixture.h"

#include "core/error/errors.h"
#include "features/telegram/data/tdlib_chat_list_loader.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/errors.h"

#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

/// A send that records each request and answers from a table, at once.
class ScriptedSend {
public:
    explicit ScriptedSend(std::function<Json(const Json &request)> answer)
        : _answer(std::move(answer))
    {
    }

    TdlibChatListLoader::Send send()
    {
        return [this](const JsonObject &request, std::chrono::milliseconds timeout) -> QCoro::Task<JsonObject> {
            requests.push_back(request.json());
            timeouts.push_back(timeout);
            Json answer = _answer(request.json());
            if (answer.value("@type", "") == "error")
                throw TdlibException(answer["code"].get<std::int64_t>(), answer["message"].get<std::string>());
            co_return JsonObject(answer);
        };
    }

    std::vector<Json> requests;
    std::vector<std::chrono::milliseconds> timeouts;

private:
    std::function<Json(const Json &)> _answer;
};

Json chat(std::int64_t id) { return {{"@type", "chat"}, {"id", id}, {"title", "Chat " + std::to_string(id)}}; }

Outcome<TelegramChatList> load(ScriptedSend &send)
{
    TdlibChatListLoader loader(send.send());
    return awaitTask(loader.load());
}

TEST(TdlibChatListLoader, LoadsEachChatInTurnInTdlibsOrder)
{
    ScriptedSend send([](const Json &request) {
        if (request["@type"] == "getChats")
            return Json{{"@type", "chats"}, {"total_count", 9}, {"chat_ids", {30, 10, 30}}};
        return chat(request["chat_id"].get<std::int64_t>());
    });
    const auto outcome = load(send);
    ASSERT_TRUE(outcome.done);
    ASSERT_FALSE(outcome.error) << errorText(outcome.error);
    std::vector<std::string> titles;
    for (const auto &row : **outcome.value)
        titles.push_back(row.title);
    EXPECT_THAT(titles, ::testing::ElementsAre("Chat 30", "Chat 10", "Chat 30"));
    ASSERT_EQ(send.requests.size(), 4u);
    EXPECT_EQ(send.requests[0].dump(), R"({"@type":"getChats","chat_list":{"@type":"chatListMain"},"limit":50})");
    EXPECT_EQ(send.requests[1].dump(), R"({"@type":"getChat","chat_id":30})");
    EXPECT_EQ(send.requests[3].dump(), R"({"@type":"getChat","chat_id":30})");
    for (const auto timeout : send.timeouts)
        EXPECT_EQ(timeout, std::chrono::seconds(10));
}

TEST(TdlibChatListLoader, AnEmptyListTakesOneRequest)
{
    ScriptedSend send([](const Json &) { return Json{{"@type", "chats"}, {"chat_ids", Json::array()}}; });
    const auto outcome = load(send);
    ASSERT_TRUE(outcome.value);
    EXPECT_TRUE((*outcome.value)->empty());
    EXPECT_EQ(send.requests.size(), 1u);
}

TEST(TdlibChatListLoader, AFailureEndsTheLoadAndSendsNothingMore)
{
    struct Case {
        const char *name;
        Json chatIds;
        std::size_t requestsSent;
        std::string error; // text, or "TypeError"
    };
    const std::vector<Case> cases = {
        {"third getChat fails", {1, 2, 3, 4}, 4, "TdlibException(400, CHAT_NOT_FOUND)"},
        {"non-integer id fails when reached", {1, 2, "x", 4}, 3, "TypeError"},
        {"null id", {1, nullptr}, 2, "TypeError"},
        {"chat_ids not a list", "1,2", 1, "TypeError"},
        {"chat_ids absent", nullptr, 1, "TypeError"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSend send([&](const Json &request) {
            if (request["@type"] == "getChats")
                return c.chatIds.is_null() ? Json{{"@type", "chats"}} : Json{{"@type", "chats"}, {"chat_ids", c.chatIds}};
            if (request["chat_id"] == 3)
                return Json{{"@type", "error"}, {"code", 400}, {"message", "CHAT_NOT_FOUND"}};
            return chat(request["chat_id"].get<std::int64_t>());
        });
        const auto outcome = load(send);
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(send.requests.size(), c.requestsSent);
        if (c.error == "TypeError")
            EXPECT_NE(errorAs<TypeError>(outcome.error), nullptr) << errorText(outcome.error);
        else
            EXPECT_EQ(errorText(outcome.error), c.error);
    }
}

TEST_F(BridgeTest, GetChatsGoesThroughTheBridgeAndIdsCountOnAcrossLoads)
{
    const auto notInitialized = awaitTask(bridge->getChats());
    EXPECT_EQ(errorText(notInitialized.error), "Bad state: TdlibBridge.initialize() must be called first.");
    EXPECT_TRUE(fake.sentTexts().empty());

    initialize();
    fake.setResponder([this](const Json &sent) {
        Json reply = sent["@type"] == "getChats" ? Json{{"@type", "chats"}, {"chat_ids", {5}}} : chat(5);
        reply["@extra"] = sent["@extra"];
        fake.push(reply.dump());
    });
    for (int load = 0; load < 2; ++load) {
        const auto outcome = awaitTask(bridge->getChats());
        ASSERT_TRUE(outcome.value) << errorText(outcome.error);
        EXPECT_EQ((*outcome.value)->at(0).title, "Chat 5");
    }
    std::vector<std::string> extras;
    for (const auto &sent : fake.sent())
        if (sent.contains("@extra"))
            extras.push_back(sent["@extra"]);
    EXPECT_THAT(extras, ::testing::ElementsAre("req0", "req1", "req2", "req3"));
}

} // namespace
} // namespace corvelle::testing
