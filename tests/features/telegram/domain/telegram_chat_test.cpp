#include "core/error/errors.h"
#include "features/telegram/domain/telegram_chat.h"

#include <gtest/gtest.h>

namespace corvelle {
namespace {

struct ChatCase {
    const char *name;
    const char *chat;
    // Expected row, or the member whose type error ends the conversion.
    std::string title;
    std::optional<std::string> preview;
    std::int64_t unreadCount = 0;
    const char *failingMember = nullptr;
};

const std::vector<ChatCase> chatCases = {
    {"full text message", R"({"id":1,"title":"Ann","last_message":{"content":{"@type":"messageText","text":{"@type":"formattedText","text":"hi","entities":[{"x":1}]}}},"unread_count":3})", "Ann", "hi", 3},
    {"title absent", R"({"id":1})", "", std::nullopt, 0},
    {"title null", R"({"id":1,"title":null,"unread_count":null,"last_message":null})", "", std::nullopt, 0},
    {"last message without content", R"({"id":1,"title":"T","last_message":{}})", "T", std::nullopt, 0},
    {"content null", R"({"id":1,"last_message":{"content":null}})", "", std::nullopt, 0},
    {"empty text is a present preview", R"({"id":1,"last_message":{"content":{"@type":"messageText","text":{"text":""}}}})", "", "", 0},
    {"text without formatted text", R"({"id":1,"last_message":{"content":{"@type":"messageText"}}})", "", std::nullopt, 0},
    {"formatted text without text", R"({"id":1,"last_message":{"content":{"@type":"messageText","text":{}}}})", "", std::nullopt, 0},
    {"other content shows its kind", R"({"id":1,"last_message":{"content":{"@type":"messagePhoto","caption":{"text":"c"}}}})", "", "messagePhoto", 0},
    {"content without type", R"({"id":1,"last_message":{"content":{"x":1}}})", "", std::nullopt, 0},
    {"other keys ignored", R"({"id":-100123,"type":{"@type":"chatTypeSupergroup"},"photo":5,"unread_count":1500})", "", std::nullopt, 1500},
    // Type errors: the first member in reading order decides.
    {"id absent", R"({"title":"T"})", "", std::nullopt, 0, "\"id\""},
    {"id a string", R"({"id":"1","title":5})", "", std::nullopt, 0, "\"id\""},
    {"id a double", R"({"id":1.5})", "", std::nullopt, 0, "\"id\""},
    {"title a number", R"({"id":1,"title":5,"unread_count":"x"})", "", std::nullopt, 0, "\"title\""},
    {"last message a list", R"({"id":1,"last_message":[],"unread_count":"x"})", "", std::nullopt, 0, "\"last_message\""},
    {"content a string", R"({"id":1,"last_message":{"content":"text"}})", "", std::nullopt, 0, "\"content\""},
    {"formatted text a string", R"({"id":1,"last_message":{"content":{"@type":"messageText","text":"hi"}}})", "", std::nullopt, 0, "\"text\""},
    {"text a number", R"({"id":1,"last_message":{"content":{"@type":"messageText","text":{"text":1}}}})", "", std::nullopt, 0, "\"text\""},
    {"content type a number", R"({"id":1,"last_message":{"content":{"@type":7}},"unread_count":"x"})", "", std::nullopt, 0, "\"@type\""},
    {"unread count a string", R"({"id":1,"unread_count":"3"})", "", std::nullopt, 0, "\"unread_count\""},
};

TEST(TelegramChat, FromTdlibJsonFollowsTheConversionRules)
{
    for (const auto &c : chatCases) {
        SCOPED_TRACE(c.name);
        const auto chat = JsonObject::parse(c.chat);
        if (c.failingMember) {
            try {
                TelegramChat::fromTdlibJson(chat);
                ADD_FAILURE() << "no type error";
            } catch (const TypeError &e) {
                EXPECT_NE(e.text().find(std::string("Expected ") + c.failingMember), std::string::npos) << e.text();
            }
            continue;
        }
        const TelegramChat row = TelegramChat::fromTdlibJson(chat);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.lastMessagePreview, c.preview);
        EXPECT_EQ(row.unreadCount, c.unreadCount);
    }
}

} // namespace
} // namespace corvelle
