// SPDX-License-Identifier: GPL-3.0-or-later
// What the bridge makes of everything a broken or hostile TDLib could hand it, row by row, on one
// bridge whose receive loop lives through the whole table.
#include "bridge_fixture.h"

#include "core/error/errors.h"
#include "support/message_capture.h"

#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

/// An object whose member "v" holds `levels - 1` nested lists: `levels` levels in all.
std::string nested(std::size_t levels)
{
    return R"({"@type":"deep","v":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

std::string withString(const char *type, std::size_t bytes)
{
    return std::string(R"({"@type":")") + type + R"(","text":")" + std::string(bytes, 'x') + R"("})";
}

/// An object of `count` members with distinct keys, the last of them repeated.
std::string wide(std::size_t count)
{
    std::string text = R"({"@type":"wide")";
    text.reserve(count * 12);
    for (std::size_t i = 0; i < count; ++i)
        text += ",\"k" + std::to_string(i) + "\":0";
    return text + ",\"k0\":1}";
}

/// An object of `count` members whose keys of `keyBytes` bytes differ only in their last digits.
std::string similarKeys(std::size_t count, std::size_t keyBytes)
{
    std::string text = R"({"@type":"similar")";
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        text += ",\"" + std::string(keyBytes - number.size(), 'k') + number + "\":0";
    }
    return text + "}";
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// How long a row may take before it counts as stuck. Only a bound against hanging: decoding the
/// rows of several megabytes takes seconds under ThreadSanitizer on a busy machine.
constexpr std::chrono::milliseconds kPatience = 60s;

constexpr const char *kDropped = "Dropped something from TDLib that is not a JSON object in UTF-8 within our limits: ";
constexpr const char *kNotJson = "[json.exception.parse_error.101] parse error at line 1, column ";

struct Fault {
    const char *name;
    /// What td_receive hands out, in order; "$id" stands for the id of the request that waits
    /// meanwhile.
    std::vector<std::string> received;
    /// The types published as updates because of them, in order.
    std::vector<std::string> published;
    /// What the waiting "getChat" ends with: the answer's type, or the text of its error, which
    /// is what the chat list screen shows. Empty: these objects leave it waiting.
    std::string caller;
    /// The start of the one warning logged per dropped text, or empty for none.
    std::string warning;
    /// The request times out before anything is received.
    bool timesOutFirst = false;
    /// td_receive keeps running out of time, with nothing, before anything is received.
    bool receiveKeepsTimingOut = false;
};

const std::vector<Fault> &faults()
{
    const std::string notJson = std::string(kDropped) + kNotJson;
    const std::string oversized = withString("huge", JsonObject::kMaxTextBytes);
    static const std::vector<Fault> table = {
        // Text that is not a JSON object is dropped, with a warning that does not quote it.
        {"garbage", {"garbage +15550100"}, {}, "", notJson + "1: syntax error while parsing value - invalid literal"},
        {"empty text", {""}, {}, "", notJson + "1: syntax error while parsing value - unexpected end of input"},
        {"cut off", {R"({"@type":"chat","@extra":"$id")"}, {}, "", notJson},
        {"two objects in one text", {R"({"@type":"a"}{"@type":"b"})"}, {}, "", notJson},
        {"text after a NUL byte is not read",
         {std::string(R"({"@type":"beforeNul"})") + '\0' + "garbage"},
         {"beforeNul"}},
        {"invalid UTF-8", {"{\"@type\":\"chat\",\"@extra\":\"$id\",\"title\":\"\xff\"}"}, {}, "", notJson},
        {"overlong UTF-8", {"{\"@type\":\"a\",\"t\":\"\xc0\xaf\"}"}, {}, "", notJson},
        {"UTF-8 of a lone surrogate", {"{\"@type\":\"a\",\"t\":\"\xed\xa0\x80\"}"}, {}, "", notJson},
        {"a list in place of an object",
         {R"([{"@type":"chat","@extra":"$id"}])"},
         {},
         "",
         std::string(kDropped) + "Expected a JSON object, found a list"},
        {"a number in place of an object",
         {"42"},
         {},
         "",
         std::string(kDropped) + "Expected a JSON object, found an integer"},
        {"a string in place of an object",
         {R"("chat")"},
         {},
         "",
         std::string(kDropped) + "Expected a JSON object, found a string"},
        {"null in place of an object", {"null"}, {}, "", std::string(kDropped) + "Expected a JSON object, found null"},
        // Size and depth: what TDLib could send passes whole; what lies beyond the limits is dropped.
        {"an object of several megabytes", {withString("big", 6 << 20)}, {"big"}},
        {"an object over the size limit",
         {oversized},
         {},
         "",
         std::string(kDropped) + "JSON text longer than 16777216 bytes"},
        {"nested to the depth limit", {nested(JsonObject::kMaxDepth)}, {"deep"}},
        {"nested one level deeper",
         {nested(JsonObject::kMaxDepth + 1)},
         {},
         "",
         std::string(kDropped) + "JSON nested deeper than 100 levels"},
        {"nested a million levels deep",
         {nested(1'000'000)},
         {},
         "",
         std::string(kDropped) + "JSON nested deeper than 100 levels"},
        // Repeated keys are found in constant time: half a million members take a fraction of a
        // second, where looking for each key among those before it would take hours.
        {"an object of 500,000 members", {wide(500'000)}, {"wide"}},
        // Nor does anything else on the receive path cost more than linear time.
        {"a key of eight megabytes", {R"({"@type":"longKey",")" + std::string(8 << 20, 'k') + R"(":1})"}, {"longKey"}},
        {"20,000 members whose 200-byte keys differ only at the end", {similarKeys(20'000, 200)}, {"similar"}},
        {"a burst of 20,000 small objects", std::vector<std::string>(20'000, R"({"@type":"small"})"),
         std::vector<std::string>(20'000, "small")},
        // Answers that answer nothing waiting are ordinary updates.
        {"an object without \"@extra\"", {R"({"@type":"chat"})"}, {"chat"}},
        {"an answer with an unknown \"@extra\"", {R"({"@type":"chat","@extra":"req999999"})"}, {"chat"}},
        {"an answer with a number as \"@extra\"", {R"({"@type":"chat","@extra":0})"}, {"chat"}},
        {"an answer with an object as \"@extra\"", {R"({"@type":"chat","@extra":{"id":"$id"}})"}, {"chat"}},
        {"an answer with null as \"@extra\"", {R"({"@type":"chat","@extra":null})"}, {"chat"}},
        {"no \"@type\"", {R"({"@extra":"req999999"})"}, {"unknown"}},
        {"null as \"@type\"", {R"({"@type":null})"}, {"unknown"}},
        {"an answer without \"@type\"", {R"({"@extra":"$id"})"}, {}, "<no type>"},
        {"a duplicate answer",
         {R"({"@type":"chat","@extra":"$id"})", R"({"@type":"chat","@extra":"$id"})"},
         {"chat"},
         "chat"},
        {"a late answer",
         {R"({"@type":"chat","@extra":"$id"})"},
         {"chat"},
         "TimeoutException: TDLib request timed out: getChat",
         "",
         true},
        {"td_receive runs out of time again and again",
         {},
         {},
         "TimeoutException: TDLib request timed out: getChat",
         "",
         false,
         true},
        // "error" answers, of every shape: only a whole one is TDLib's failure.
        {"an error",
         {R"({"@type":"error","code":400,"message":"CHAT_NOT_FOUND","@extra":"$id"})"},
         {},
         "TdlibException(400, CHAT_NOT_FOUND)"},
        {"an error with a negative code",
         {R"({"@type":"error","code":-1,"message":"","@extra":"$id"})"},
         {},
         "TdlibException(-1, )"},
        {"an error without code",
         {R"({"@type":"error","message":"m","@extra":"$id"})"},
         {},
         "Expected \"code\" to be an integer, found nothing"},
        {"an error whose code is a string",
         {R"({"@type":"error","code":"400","message":"m","@extra":"$id"})"},
         {},
         "Expected \"code\" to be an integer, found a string"},
        {"an error whose code is a whole number written as a fraction",
         {R"({"@type":"error","code":400.0,"message":"m","@extra":"$id"})"},
         {},
         "Expected \"code\" to be an integer, found a double"},
        {"an error whose code is a fraction",
         {R"({"@type":"error","code":400.5,"message":"m","@extra":"$id"})"},
         {},
         "Expected \"code\" to be an integer, found a double"},
        {"an error whose code is beyond 64 bits",
         {R"({"@type":"error","code":18446744073709551615,"message":"m","@extra":"$id"})"},
         {},
         "Expected \"code\" to be an integer, found an integer"},
        {"an error whose code is null",
         {R"({"@type":"error","code":null,"message":"m","@extra":"$id"})"},
         {},
         "Expected \"code\" to be an integer, found null"},
        {"an error whose code is a list",
         {R"({"@type":"error","code":[400],"message":"m","@extra":"$id"})"},
         {},
         "Expected \"code\" to be an integer, found a list"},
        {"an error without message",
         {R"({"@type":"error","code":400,"@extra":"$id"})"},
         {},
         "Expected \"message\" to be a string, found nothing"},
        {"an error whose message is a number",
         {R"({"@type":"error","code":400,"message":400,"@extra":"$id"})"},
         {},
         "Expected \"message\" to be a string, found an integer"},
        {"an error whose message is an object",
         {R"({"@type":"error","code":400,"message":{},"@extra":"$id"})"},
         {},
         "Expected \"message\" to be a string, found an object"},
        {"an error whose message is null",
         {R"({"@type":"error","code":400,"message":null,"@extra":"$id"})"},
         {},
         "Expected \"message\" to be a string, found null"},
        {"an error with neither",
         {R"({"@type":"error","@extra":"$id"})"},
         {},
         "Expected \"code\" to be an integer, found nothing"},
        {"\"error\" in a list is no error", {R"({"@type":["error"],"code":"x","@extra":"$id"})"}, {}, "<no type>"},
        {"an error that answers nothing is an update", {R"({"@type":"error","code":"x"})"}, {"error"}},
    };
    return table;
}

TEST_F(BridgeTest, EveryFaultIsContainedAndTheLoopGoesOnLosingNothing)
{
    MessageCapture console;
    auto seen = collectUpdates();
    initialize();
    std::size_t published = 0;
    for (const auto &fault : faults()) {
        SCOPED_TRACE(fault.name);
        const std::size_t warningsBefore = console.messages().size();
        auto waiting = follow(sendForResult(JsonObject(Json{{"@type", "getChat"}, {"chat_id", 1}}),
                                            fault.timesOutFirst || fault.receiveKeepsTimingOut ? 200ms : kPatience));
        const std::string id = fake.sentOfType("getChat").back()["@extra"];
        if (fault.timesOutFirst) {
            ASSERT_TRUE(runUntil([&] { return waiting->done; }));
        }
        if (fault.receiveKeepsTimingOut) {
            // Each empty receive call now runs out after 20 ms of its 2 s: watch it happen more
            // than ten times, past the request's time-out.
            fake.setReceiveWaitScale(0.01);
            fake.interruptReceive(); // end the call that still waits its full 2 s
            const auto callsBefore = fake.receiveCalls();
            ASSERT_TRUE(runUntil([&] { return fake.receiveCalls() > callsBefore + 10 && waiting->done; }));
            fake.setReceiveWaitScale(1.0);
        }
        for (const auto &text : fault.received)
            fake.push(replaceAll(text, "$id", id));
        // A good object after the fault, then the proper answer to the request.
        fake.push(R"({"@type":"after"})");
        fake.push(replaceAll(R"({"@type":"answer","@extra":"$id"})", "$id", id));

        std::vector<std::string> expected = fault.published;
        expected.push_back("after");
        const bool answeredBefore = !fault.caller.empty();
        if (answeredBefore)
            expected.push_back("answer"); // a second answer to a decided request is an update
        ASSERT_TRUE(runUntil([&] { return seen->size() >= published + expected.size() && waiting->done; }, kPatience))
            << "published " << seen->size() - published << " of " << expected.size();
        drainEvents();
        std::vector<std::string> types;
        for (std::size_t i = published; i < seen->size(); ++i)
            types.push_back((*seen)[i].type());
        EXPECT_THAT(types, ::testing::ElementsAreArray(expected)) << "nothing published twice, nothing lost";
        published = seen->size();

        const std::string outcome =
            waiting->error ? errorText(waiting->error) : waiting->value->typeName().value_or("<no type>");
        EXPECT_EQ(outcome, answeredBefore ? fault.caller : "answer");
        if (waiting->value) {
            EXPECT_EQ(waiting->value->optionalString("@extra"), id) << "the answer as TDLib sent it";
        }

        const auto warnings = console.messages();
        if (fault.warning.empty()) {
            EXPECT_EQ(warnings.size(), warningsBefore);
        } else {
            ASSERT_EQ(warnings.size(), warningsBefore + fault.received.size());
            for (std::size_t i = warningsBefore; i < warnings.size(); ++i) {
                EXPECT_EQ(warnings[i].type, QtWarningMsg);
                EXPECT_THAT(warnings[i].text, ::testing::StartsWith(fault.warning));
                for (const char *secret : {"15550100", "garbage", "chat", "xxxx"})
                    EXPECT_THAT(warnings[i].text, ::testing::Not(::testing::HasSubstr(secret)));
            }
        }
    }
    EXPECT_EQ(TdlibBridgeTestAccess::pendingRequests(*bridge), 0u);
    const auto big = std::find_if(seen->begin(), seen->end(), [](const auto &u) { return u.type() == "big"; });
    ASSERT_NE(big, seen->end());
    EXPECT_EQ(big->raw().requireString("text").size(), std::size_t(6 << 20)) << "passed whole";
}

} // namespace
} // namespace corvelle::testing
