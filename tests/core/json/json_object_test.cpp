// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/error/errors.h"
#include "core/json/json_object.h"

#include <gtest/gtest.h>

namespace corvelle {
namespace {

TEST(JsonObject, KeepsInsertionOrderAndReplacesInPlace)
{
    JsonObject object;
    object.set("@type", "getChat").set("chat_id", 5).set("@extra", "x");
    object.set("chat_id", 7);
    EXPECT_EQ(object.dump(), R"({"@type":"getChat","chat_id":7,"@extra":"x"})");
    EXPECT_EQ(JsonObject::parse(R"({"b":1,"a":2})").dump(), R"({"b":1,"a":2})");
}

TEST(JsonObject, TypedReadsRaiseTypeErrors)
{
    const auto object =
        JsonObject::parse(R"({"int":-3,"big":9223372036854775807,"huge":18446744073709551615,"double":1.0,"text":"t",)"
                          R"("null":null,"list":[1],"object":{"k":true}})");
    EXPECT_EQ(object.requireInt("int"), -3);
    EXPECT_EQ(object.requireInt("big"), 9223372036854775807);
    EXPECT_EQ(object.optionalInt("null"), std::nullopt);
    EXPECT_EQ(object.optionalInt("absent"), std::nullopt);
    EXPECT_EQ(object.optionalString("text"), "t");
    EXPECT_EQ(object.requireObject("object").size(), 1u);
    EXPECT_TRUE(object.requireList("list").is_array());

    const std::vector<std::function<void()>> mismatches = {
        [&] { object.requireInt("absent"); },   [&] { object.requireInt("null"); },
        [&] { object.requireInt("double"); },   [&] { object.requireInt("text"); },
        [&] { object.requireInt("huge"); },     [&] { object.optionalInt("list"); },
        [&] { object.optionalString("int"); },  [&] { object.requireString("null"); },
        [&] { object.optionalObject("list"); }, [&] { object.requireObject("absent"); },
        [&] { object.requireList("object"); },
    };
    for (std::size_t i = 0; i < mismatches.size(); ++i)
        EXPECT_THROW(mismatches[i](), TypeError) << "case " << i;
}

TEST(JsonObject, ParseIsStrict)
{
    const std::vector<std::string> bad = {
        "",
        "not json",
        "[1,2]",
        "42",
        "\"text\"",
        "{\"a\":1",
        std::string("{\"a\":\"\xff\"}"),
        std::string("{\"a\":\"\xc3\"}"),
        std::string("{\"a\":\"\xed\xa0\x80\"}"),
    };
    for (const auto &text : bad)
        EXPECT_THROW(JsonObject::parse(text), FormatException) << text;
    EXPECT_EQ(JsonObject::parse("{\"a\":\"\xc3\xa9\"}").requireString("a"), "\xc3\xa9");
}

/// An object whose member "v" holds `levels - 1` nested lists: `levels` levels in all.
std::string nested(std::size_t levels)
{
    return "{\"v\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(JsonObject, ParseRefusesTextBeyondTheLimitsAndNeverQuotesIt)
{
    EXPECT_EQ(JsonObject::parse(nested(JsonObject::kMaxDepth)).size(), 1u);
    EXPECT_EQ(JsonObject::parse(R"({"a":{"b":{"c":[{"d":1}]}}})").dump(), R"({"a":{"b":{"c":[{"d":1}]}}})");
    // Brackets in strings, after escaped quotes too, are text, not nesting.
    const std::string bracketsInText = R"({"s":"\"\\)" + std::string(200, '[') + R"(\"{"})";
    EXPECT_EQ(JsonObject::parse(bracketsInText).requireString("s").size(), 204u);

    std::string atLimit = R"({"s":")" + std::string(JsonObject::kMaxTextBytes - 8, 'x') + R"("})";
    ASSERT_EQ(atLimit.size(), JsonObject::kMaxTextBytes);
    EXPECT_EQ(JsonObject::parse(atLimit).requireString("s").size(), JsonObject::kMaxTextBytes - 8);

    std::string deepObjects = "1";
    for (int i = 0; i < 200; ++i)
        deepObjects = "{\"o\":" + deepObjects + "}";

    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {nested(JsonObject::kMaxDepth + 1), "JSON nested deeper than 100 levels"},
        // Deep enough to overflow any stack, were it parsed or later copied by recursion.
        {nested(1'000'000), "JSON nested deeper than 100 levels"},
        {deepObjects, "JSON nested deeper than 100 levels"},
        {atLimit.insert(6, "x"), "JSON text longer than 16777216 bytes"},
        {"{\"phone_number\":\"+15550100\xff\"}",
         "[json.exception.parse_error.101] parse error at line 1, column 27: syntax error while parsing value - "
         "invalid string: ill-formed UTF-8 byte"},
        {"{\"code\":12345 secret}",
         "[json.exception.parse_error.101] parse error at line 1, column 15: syntax error while parsing object - "
         "invalid literal"},
    };
    for (const auto &c : cases) {
        try {
            JsonObject::parse(c.text);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const FormatException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(JsonObject, TextFormListsEntriesWithoutQuotes)
{
    const auto object = JsonObject::parse(R"({"@type":"x","n":1,"list":[1,"a"],"o":{"b":null,"t":true}})");
    EXPECT_EQ(object.toString(), "{@type: x, n: 1, list: [1, a], o: {b: null, t: true}}");
}

TEST(JsonObject, DumpRefusesTextThatIsNotUtf8)
{
    JsonObject object;
    object.set("phone_number", std::string("\xff"));
    EXPECT_THROW(object.dump(), ArgumentError);
}

} // namespace
} // namespace corvelle
