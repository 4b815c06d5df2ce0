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
    const auto object = JsonObject::parse(
        R"({"int":-3,"big":9223372036854775807,"huge":18446744073709551615,"double":1.0,"text":"t",)"
        R"("null":null,"list":[1],"object":{"k":true}})");
    EXPECT_EQ(object.requireInt("int"), -3);
    EXPECT_EQ(object.requireInt("big"), 9223372036854775807);
    EXPECT_EQ(object.optionalInt("null"), std::nullopt);
    EXPECT_EQ(object.optionalInt("absent"), std::nullopt);
    EXPECT_EQ(object.optionalString("text"), "t");
    EXPECT_EQ(object.requireObject("object").size(), 1u);
    EXPECT_TRUE(object.requireList("list").is_array());

    const std::vector<std::function<void()>> mismatches = {
        [&] { object.requireInt("absent"); },
        [&] { object.requireInt("null"); },
        [&] { object.requireInt("double"); },
        [&] { object.requireInt("text"); },
        [&] { object.requireInt("huge"); },
        [&] { object.optionalInt("list"); },
        [&] { object.optionalString("int"); },
        [&] { object.requireString("null"); },
        [&] { object.optionalObject("list"); },
        [&] { object.requireObject("absent"); },
        [&] { object.requireList("object"); },
    };
    for (std::size_t i = 0; i < mismatches.size(); ++i)
        EXPECT_THROW(mismatches[i](), TypeError) << "case " << i;
}

TEST(JsonObject, ParseIsStrict)
{
    const std::vector<std::string> bad = {
        "", "not json", "[1,2]", "42", "\"text\"", "{\"a\":1", std::string("{\"a\":\"\xff\"}"),
        std::string("{\"a\":\"\xc3\"}"), std::string("{\"a\":\"\xed\xa0\x80\"}"),
    };
    for (const auto &text : bad)
        EXPECT_THROW(JsonObject::parse(text), FormatException) << text;
    EXPECT_EQ(JsonObject::parse("{\"a\":\"\xc3\xa9\"}").requireString("a"), "\xc3\xa9");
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
