// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_requests.h"

#include "core/error/errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvelle {
namespace {

using namespace std::chrono_literals;

/// Calls `visit` with a default value of each of TelegramRequest's types, so that a request added
/// to the variant is covered here without a change.
template<typename Visit>
void forEachRequestType(Visit visit)
{
    [&]<std::size_t... Index>(std::index_sequence<Index...>)
    {
        (visit(std::variant_alternative_t<Index, TelegramRequest>{}), ...);
    }
    (std::make_index_sequence<std::variant_size_v<TelegramRequest>>{});
}

template<typename R, typename... Kinds>
constexpr bool isOneOf = (std::is_same_v<R, Kinds> || ...);

/// The sign-in's requests, which TDLib answers only once it has reached Telegram.
template<typename R>
bool signsIn()
{
    using namespace telegram_request;
    return isOneOf<R, SetPhoneNumber, CheckCode, CheckPassword, SetEmailAddress, CheckEmailCode, RegisterUser,
                   RequestQrCode, ResendCode, ResetEmailAddress, RequestPasswordRecovery, RecoverPassword>;
}

/// The requests that TDLib keeps until it can answer: those that need Telegram, which TDLib holds
/// while the network is away, and the send, which must not go twice.
template<typename R>
bool waitsUntilAnswered()
{
    using namespace telegram_request;
    return isOneOf<R, LoadChats, GetChatHistory, GetRepliedMessage, SearchChatsOnServer, SendMessage, ReadChatList,
                   DeleteChatHistory, LeaveChat, SearchPublicChats, SearchPublicChat, JoinChat, SendBotStartMessage>;
}

TEST(TdlibRequestTimeouts, EachRequestWaitsWhatItsTypeDeclares)
{
    forEachRequestType([]<typename R>(const R &request) {
        const TelegramRequest sent = request;
        SCOPED_TRACE(encodeRequest(sent).typeName().value_or("(no @type)"));
        const AnswerTimeout timeout = answerTimeoutOf(sent);
        EXPECT_EQ(timeout, R::kAnswerTimeout);
        const AnswerTimeout expected = waitsUntilAnswered<R>() ? AnswerTimeout::noDeadline()
            : signsIn<R>()                                     ? AnswerTimeout::after(10min)
                                                               : AnswerTimeout::after(10s);
        EXPECT_EQ(timeout, expected);
    });
}

TEST(TdlibRequestEncoding, TheRequestsThatWaitForTheNetworkAndTheOnlineStatusGoOutAsTdlibNamesThem)
{
    const struct {
        TelegramRequest request;
        Json expected;
    } cases[] = {
        {telegram_request::SetOnline{true},
         {{"@type", "setOption"}, {"name", "online"}, {"value", {{"@type", "optionValueBoolean"}, {"value", true}}}}},
        {telegram_request::SetOnline{false},
         {{"@type", "setOption"}, {"name", "online"}, {"value", {{"@type", "optionValueBoolean"}, {"value", false}}}}},
        {telegram_request::LoadChats{ChatListRef::folder(3), 50},
         {{"@type", "loadChats"}, {"chat_list", {{"@type", "chatListFolder"}, {"chat_folder_id", 3}}}, {"limit", 50}}},
        {telegram_request::GetChatHistory{42, 900, 0, 50},
         {{"@type", "getChatHistory"},
          {"chat_id", 42},
          {"from_message_id", 900},
          {"offset", 0},
          {"limit", 50},
          {"only_local", false}}},
        {telegram_request::GetRepliedMessage{42, 900},
         {{"@type", "getRepliedMessage"}, {"chat_id", 42}, {"message_id", 900}}},
        {telegram_request::SearchChatsOnServer{"ann", 20},
         {{"@type", "searchChatsOnServer"}, {"query", "ann"}, {"limit", 20}}},
        {telegram_request::SearchPublicChats{"rust news"}, {{"@type", "searchPublicChats"}, {"query", "rust news"}}},
        {telegram_request::SearchPublicChat{"rustnews"}, {{"@type", "searchPublicChat"}, {"username", "rustnews"}}},
        {telegram_request::JoinChat{-1001234567890}, {{"@type", "joinChat"}, {"chat_id", -1001234567890}}},
        {telegram_request::SendBotStartMessage{777, 777, ""},
         {{"@type", "sendBotStartMessage"}, {"bot_user_id", 777}, {"chat_id", 777}, {"parameter", ""}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encodeRequest(c.request).json(), c.expected) << c.expected.dump();
}

TEST(TdlibRequestEncoding, TheChatListsActionsGoOutAsTdlibNamesThem)
{
    // A chat muted for an hour that has a sound and hidden previews of its own: the mute changes,
    // every other setting goes back as it was.
    ChatNotificationSettings settings;
    settings.useDefaultMuteFor = false;
    settings.muteFor = 3600;
    settings.useDefaultSound = false;
    settings.soundId = 5078299559046677200;
    settings.useDefaultShowPreview = false;
    settings.showPreview = false;
    settings.useDefaultDisableMentionNotifications = false;
    settings.disableMentionNotifications = true;
    const Json mutedForAnHour = {{"@type", "chatNotificationSettings"},
                                 {"use_default_mute_for", false},
                                 {"mute_for", 3600},
                                 {"use_default_sound", false},
                                 {"sound_id", "5078299559046677200"},
                                 {"use_default_show_preview", false},
                                 {"show_preview", false},
                                 {"use_default_mute_stories", true},
                                 {"mute_stories", false},
                                 {"use_default_story_sound", true},
                                 {"story_sound_id", "0"},
                                 {"use_default_show_story_poster", true},
                                 {"show_story_poster", false},
                                 {"use_default_disable_pinned_message_notifications", true},
                                 {"disable_pinned_message_notifications", false},
                                 {"use_default_disable_mention_notifications", false},
                                 {"disable_mention_notifications", true}};
    const struct {
        TelegramRequest request;
        Json expected;
    } cases[] = {
        {telegram_request::SetChatNotificationSettings{42, settings},
         {{"@type", "setChatNotificationSettings"}, {"chat_id", 42}, {"notification_settings", mutedForAnHour}}},
        {telegram_request::ToggleChatIsPinned{ChatListRef::main(), 42, true},
         {{"@type", "toggleChatIsPinned"},
          {"chat_list", {{"@type", "chatListMain"}}},
          {"chat_id", 42},
          {"is_pinned", true}}},
        {telegram_request::ToggleChatIsPinned{ChatListRef::folder(7), 42, false},
         {{"@type", "toggleChatIsPinned"},
          {"chat_list", {{"@type", "chatListFolder"}, {"chat_folder_id", 7}}},
          {"chat_id", 42},
          {"is_pinned", false}}},
        {telegram_request::AddChatToList{42, ChatListRef::archive()},
         {{"@type", "addChatToList"}, {"chat_id", 42}, {"chat_list", {{"@type", "chatListArchive"}}}}},
        {telegram_request::AddChatToList{42, ChatListRef::main()},
         {{"@type", "addChatToList"}, {"chat_id", 42}, {"chat_list", {{"@type", "chatListMain"}}}}},
        {telegram_request::ViewMessages{42, {900}, true},
         {{"@type", "viewMessages"},
          {"chat_id", 42},
          {"message_ids", {900}},
          {"source", {{"@type", "messageSourceChatList"}}},
          {"force_read", true}}},
        {telegram_request::ViewMessages{42, {900, 901}},
         {{"@type", "viewMessages"},
          {"chat_id", 42},
          {"message_ids", {900, 901}},
          {"source", {{"@type", "messageSourceChatHistory"}}},
          {"force_read", false}}},
        {telegram_request::ReadAllChatMentions{42}, {{"@type", "readAllChatMentions"}, {"chat_id", 42}}},
        {telegram_request::ReadAllChatReactions{42}, {{"@type", "readAllChatReactions"}, {"chat_id", 42}}},
        {telegram_request::ToggleChatIsMarkedAsUnread{42, true},
         {{"@type", "toggleChatIsMarkedAsUnread"}, {"chat_id", 42}, {"is_marked_as_unread", true}}},
        {telegram_request::ReadChatList{ChatListRef::archive()},
         {{"@type", "readChatList"}, {"chat_list", {{"@type", "chatListArchive"}}}}},
        {telegram_request::DeleteChatHistory{42, true, false},
         {{"@type", "deleteChatHistory"}, {"chat_id", 42}, {"remove_from_chat_list", true}, {"revoke", false}}},
        {telegram_request::LeaveChat{-100123}, {{"@type", "leaveChat"}, {"chat_id", -100123}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encodeRequest(c.request).json(), c.expected) << c.expected.dump();
        EXPECT_EQ(decodeAnswer(c.request, JsonObject(Json{{"@type", "ok"}})).index(),
                  TelegramAnswer(Accepted{}).index());
    }
}

/// The text of the TypeError that reading `answer` as the request's answer raises.
std::string typeErrorOf(const TelegramRequest &request, const Json &answer)
{
    try {
        decodeAnswer(request, JsonObject(answer));
    } catch (const TypeError &error) {
        return error.message();
    }
    return "(read without an error)";
}

TEST(TdlibRequestAnswers, AnAnswerOfAnotherTypeRaisesATypeErrorNamingBoth)
{
    const Json chat{{"@type", "chat"}, {"id", 5}};
    struct Case {
        TelegramRequest request;
        Json answer;
        std::string expected;
    };
    const Case cases[] = {
        {telegram_request::LoadChats{}, chat, R"(Expected TDLib's "ok", got "chat".)"},
        {telegram_request::CheckCode{"12345"}, Json{{"code", 1}}, R"(Expected TDLib's "ok", got "".)"},
        {telegram_request::DownloadFile{7, 1}, chat, R"(Expected TDLib's "file", got "chat".)"},
        {telegram_request::GetChatHistory{5}, chat, R"(Expected TDLib's "messages", got "chat".)"},
        {telegram_request::ResendMessages{5, {100}}, Json{{"@type", "message"}},
         R"(Expected TDLib's "messages", got "message".)"},
        {telegram_request::SendMessage{5, "Hi"}, Json{{"@type", "messages"}},
         R"(Expected TDLib's "message", got "messages".)"},
        {telegram_request::SearchChats{"ann"}, chat, R"(Expected TDLib's "chats", got "chat".)"},
        {telegram_request::SearchPublicChats{"rust"}, chat, R"(Expected TDLib's "chats", got "chat".)"},
        {telegram_request::SearchPublicChat{"rustnews"}, Json{{"@type", "chats"}, {"chat_ids", {5}}},
         R"(Expected TDLib's "chat", got "chats".)"},
        {telegram_request::SearchPublicChat{"rustnews"}, Json{{"@type", "chat"}, {"id", "5"}},
         R"(TDLib's "chat" has no id.)"},
        {telegram_request::JoinChat{5}, chat, R"(Expected TDLib's "ok", got "chat".)"},
        {telegram_request::SendBotStartMessage{7, 7, ""}, Json{{"@type", "ok"}},
         R"(Expected TDLib's "message", got "ok".)"},
        {telegram_request::SearchMessages{"ann"}, Json{{"@type", "messages"}, {"messages", Json::array()}},
         R"(Expected TDLib's "foundMessages", got "messages".)"},
        {telegram_request::AddProxy{}, Json{{"@type", "addedProxies"}},
         R"(Expected TDLib's "addedProxy", got "addedProxies".)"},
        {telegram_request::GetProxies{}, Json{{"@type", "addedProxy"}, {"id", 1}},
         R"(Expected TDLib's "addedProxies", got "addedProxy".)"},
        {telegram_request::PingProxy{}, Json{{"@type", "ok"}}, R"(Expected TDLib's "seconds", got "ok".)"},
        {telegram_request::GetSupergroupFullInfo{5}, Json{{"@type", "supergroup"}, {"id", 5}},
         R"(Expected TDLib's "supergroupFullInfo", got "supergroup".)"},
        {telegram_request::GetSupergroupFullInfo{5}, Json{{"@type", "supergroupFullInfo"}, {"member_count", "12"}},
         R"(TDLib's "supergroupFullInfo" has no member count.)"},
        {telegram_request::SetOnline{true}, Json{{"@type", "optionValueBoolean"}, {"value", true}},
         R"(Expected TDLib's "ok", got "optionValueBoolean".)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typeErrorOf(c.request, c.answer), c.expected) << encodeRequest(c.request).json().dump();
}

/// A text message of TDLib's, as "foundMessages" lists it.
Json foundText(std::int64_t chat, std::int64_t id, const char *text)
{
    return {{"@type", "message"},
            {"id", id},
            {"chat_id", chat},
            {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", 7}}},
            {"date", 1700000000},
            {"content",
             {{"@type", "messageText"},
              {"text", {{"@type", "formattedText"}, {"text", text}, {"entities", Json::array()}}}}}};
}

TEST(TdlibRequestSearchMessages, GoesOutWithEveryFieldThePinnedTdlibTakesAndReadsPagesOfFoundMessages)
{
    // The pinned TDLib parses this shape (RealTdlibRequests); chat_type_filter is its own since
    // only_in_channels went.
    EXPECT_EQ(encodeRequest(telegram_request::SearchMessages{"see you", "1700000000,5,100", 20}).json(),
              (Json{{"@type", "searchMessages"},
                    {"chat_list", nullptr},
                    {"query", "see you"},
                    {"offset", "1700000000,5,100"},
                    {"limit", 20},
                    {"filter", nullptr},
                    {"min_date", 0},
                    {"max_date", 0},
                    {"chat_type_filter", nullptr}}));

    const telegram_request::SearchMessages request{"see"};
    const auto found = [&](Json answer) {
        return std::get<FoundMessages>(decodeAnswer(request, JsonObject(std::move(answer))));
    };
    struct Case {
        const char *name;
        Json answer;
        int totalCount;
        std::vector<std::pair<ChatId, MessageId>> messages;
        std::string nextOffset;
    };
    const Case cases[] = {
        {"a page with more to come",
         {{"@type", "foundMessages"},
          {"total_count", 40},
          {"messages", {foundText(5, 100, "See you"), foundText(-100, 7, "see it")}},
          {"next_offset", "1700000000,-100,7"}},
         40,
         {{5, 100}, {-100, 7}},
         "1700000000,-100,7"},
        {"the last page",
         {{"@type", "foundMessages"}, {"total_count", 1}, {"messages", {foundText(5, 1, "see")}}, {"next_offset", ""}},
         1,
         {{5, 1}},
         ""},
        {"no count and no offset: nothing more", {{"@type", "foundMessages"}, {"messages", Json::array()}}, 0, {}, ""},
        {"what cannot be read is left out, the rest kept",
         {{"@type", "foundMessages"},
          {"total_count", "3"},
          {"messages", {nullptr, 5, Json{{"@type", "message"}}, foundText(5, 2, "see")}},
          {"next_offset", "x"}},
         0,
         {{5, 2}},
         "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FoundMessages page = found(c.answer);
        EXPECT_EQ(page.totalCount, c.totalCount);
        std::vector<std::pair<ChatId, MessageId>> ids;
        for (const TelegramMessage &message : page.messages)
            ids.emplace_back(message.chatId, message.id);
        EXPECT_EQ(ids, c.messages);
        EXPECT_EQ(page.nextOffset, c.nextOffset);
    }
    EXPECT_EQ(
        found({{"@type", "foundMessages"}, {"messages", {foundText(5, 100, "See you")}}}).messages.at(0).content.text,
        "See you");

    // A wrong form raises rather than ending the search as if nothing more were there.
    EXPECT_EQ(typeErrorOf(request, {{"@type", "foundMessages"}, {"next_offset", ""}}),
              R"(TDLib's "foundMessages" has no list of messages.)");
    EXPECT_EQ(typeErrorOf(request, {{"@type", "foundMessages"}, {"messages", Json::array()}, {"next_offset", 12}}),
              R"(TDLib's "foundMessages" has a next_offset that is not a string.)");
    EXPECT_FALSE(answerForError(request, TdlibException(400, "Bad Request")).has_value())
        << "TDLib's refusal stays a refusal";
}

TEST(TdlibRequestAnswers, ASupergroupsFullInformationGivesItsMemberCount)
{
    const TelegramRequest request = telegram_request::GetSupergroupFullInfo{1234567890123};
    EXPECT_EQ(encodeRequest(request).json(),
              (Json{{"@type", "getSupergroupFullInfo"}, {"supergroup_id", 1234567890123}}));
    // As the pinned TDLib answers, with most of its members left out; 0 is its "unknown".
    const auto answer = [](Json count) {
        return JsonObject(Json{{"@type", "supergroupFullInfo"},
                               {"description", "Apples, pears and plums"},
                               {"member_count", std::move(count)},
                               {"administrator_count", 3},
                               {"can_get_members", true}});
    };
    EXPECT_EQ(std::get<SupergroupDetails>(decodeAnswer(request, answer(1204))).memberCount, 1204);
    EXPECT_EQ(std::get<SupergroupDetails>(decodeAnswer(request, answer(0))).memberCount, 0);
    EXPECT_EQ(std::get<SupergroupDetails>(decodeAnswer(request, answer(-5))).memberCount, 0) << "nonsense is unknown";
    EXPECT_EQ(std::get<SupergroupDetails>(decodeAnswer(request, answer(std::int64_t(1) << 40))).memberCount, 0);
}

TEST(TdlibRequestAnswers, APublicChatFoundByUsernameIsOneChatAndAnUnknownUsernameIsNone)
{
    const TelegramRequest byName = telegram_request::SearchPublicChat{"rustnews"};
    EXPECT_EQ(std::get<ChatIdList>(decodeAnswer(
                  byName, JsonObject(Json{{"@type", "chat"}, {"id", -1001234567890}, {"title", "Rust News"}}))),
              (ChatIdList{1, {-1001234567890}}));
    EXPECT_EQ(std::get<ChatIdList>(
                  decodeAnswer(telegram_request::SearchPublicChats{"rust"},
                               JsonObject(Json{{"@type", "chats"}, {"total_count", 2}, {"chat_ids", {-1001, 77}}}))),
              (ChatIdList{2, {-1001, 77}}));

    // The server's and TDLib's words for "no chat has that username" are no match, not a failure;
    // any other refusal stays one, and so does the same word from another request.
    for (const char *notFound :
         {"USERNAME_NOT_OCCUPIED", "USERNAME_INVALID", "Username is invalid", "Chat not found"}) {
        const auto answer = answerForError(byName, TdlibException(400, notFound));
        ASSERT_TRUE(answer.has_value()) << notFound;
        EXPECT_EQ(std::get<ChatIdList>(*answer), ChatIdList{}) << notFound;
    }
    EXPECT_FALSE(answerForError(byName, TdlibException(429, "Too Many Requests: retry after 5")).has_value());
    EXPECT_FALSE(answerForError(telegram_request::JoinChat{5}, TdlibException(400, "Chat not found")).has_value());
    EXPECT_FALSE(
        answerForError(telegram_request::SearchPublicChats{"x"}, TdlibException(400, "USERNAME_INVALID")).has_value());
}

} // namespace
} // namespace corvelle
