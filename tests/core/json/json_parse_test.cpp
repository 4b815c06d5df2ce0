// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/json/json_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelle {
namespace {

/// `count` members "k0", "k1", ... without the braces, each value telling `round` apart.
std::string members(int count, int round = 0)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":{\"n\":[" + std::to_string(i)
            + ",{\"x\":" + std::to_string(round) + "}]}";
    return text;
}

std::string manyMembers(int count)
{
    return "{" + members(count) + "}";
}

TEST(ParseJson, GivesTheValueOfTheLibrarysOwnParse)
{
    const std::vector<std::string> texts = {
        R"({})",
        R"([])",
        R"("text")",
        R"(-12)",
        R"({"@type":"chat","id":-1001234567890,"title":"Ünïcödé \"quoted\" \\ \u00e9","n":null,"t":true,"f":false})",
        R"({"a":{"b":[1,2.5,-3e-7,18446744073709551615,{"c":[[],{}]}]},"d":[[[1]],[{"e":{}}]]})",
        // A repeated key keeps its first place and takes the last value, nested ones too.
        R"({"a":1,"b":{"x":1,"y":2,"x":{"z":3}},"a":[4],"c":5})",
        R"({"":1,"":2})",
        // Enough members that the library's object grows several times while it reads them.
        manyMembers(70),
        R"([{"k":1,"k":2},{"k":3}])",
        // Repeated keys in objects big enough to be indexed: first place, last value.
        "{" + members(40) + "," + members(30, 1) + ",\"last\":0}",
        R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"n":14,"o":15,"p":16,"q":17,"a":18,"q":19,"":20,"":21})",
    };
    for (const auto &text : texts) {
        const Json parsed = parseJson(text, 100);
        const Json expected = Json::parse(text);
        EXPECT_EQ(parsed, expected) << text;
        EXPECT_EQ(parsed.dump(), expected.dump()) << "member order of " << text;
    }
}

TEST(ParseJson, FailsWithTheLibrarysOwnErrors)
{
    const std::vector<std::string> texts = {
        "",
        "{",
        R"({"a":})",
        R"({"a":1} x)",
        "[1,]",
        R"({"a" 1})",
        "{\"a\":\"\xff\"}",
        "\"\xc3\"",
        "{} // no comments",
        R"({"a":1e999})",
        R"({"a":tru})",
    };
    for (const auto &text : texts) {
        std::string ours = "accepted";
        std::string theirs = "accepted";
        try {
            parseJson(text, 100);
        } catch (const Json::exception &e) {
            ours = e.what();
        }
        try {
            const Json parsed = Json::parse(text);
            static_cast<void>(parsed);
        } catch (const Json::exception &e) {
            theirs = e.what();
        }
        EXPECT_EQ(ours, theirs) << text;
        EXPECT_NE(ours, "accepted") << text;
    }
}

TEST(ParseJson, StopsAtTheFirstListOrObjectTooDeep)
{
    EXPECT_EQ(parseJson(R"({"a":[{"b":[]}]})", 4).dump(), R"({"a":[{"b":[]}]})");
    for (const std::string text : {R"({"a":[{"b":[[]]}]})", R"([[[[{}]]]])", R"({"a":[{"b":{"c":1}}]})"}) {
        EXPECT_THROW(parseJson(text, 3), JsonNestingTooDeep) << text;
    }
    // Long before the end: nothing after the limit is read.
    EXPECT_THROW(parseJson(std::string(1'000'000, '[') + "this is never reached", 100), JsonNestingTooDeep);
}

} // namespace
} // namespace corvelle
