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

/// The sign-in's requests, which TDLib answers only once it has reached Telegram.
template<typename R>
bool signsIn()
{
    using namespace telegram_request;
    return std::
               is_same_v<R,
                         SetPhoneNumber> || std::is_same_v<R, CheckCode> || std::is_same_v<R, CheckPassword> || std::is_same_v<R, SetEmailAddress> || std::is_same_v<R, CheckEmailCode> || std::is_same_v<R, RegisterUser> || std::is_same_v<R, RequestQrCode> || std::is_same_v<R, ResendCode> || std::is_same_v<R, ResetEmailAddress> || std::is_same_v<R, RequestPasswordRecovery> || std::is_same_v<R, RecoverPassword>;
}

/// The requests that TDLib keeps until it can answer: those that need Telegram, which TDLib holds
/// while the network is away, and the send, which must not go twice.
template<typename R>
bool waitsUntilAnswered()
{
    using namespace telegram_request;
    return std::is_same_v<
               R,
               LoadChats> || std::is_same_v<R, GetChatHistory> || std::is_same_v<R, GetRepliedMessage> || std::is_same_v<R, SearchChatsOnServer> || std::is_same_v<R, SendMessage>;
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(encodeRequest(c.request).json(), c.expected) << c.expected.dump();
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
        {telegram_request::AddProxy{}, Json{{"@type", "addedProxies"}},
         R"(Expected TDLib's "addedProxy", got "addedProxies".)"},
        {telegram_request::GetProxies{}, Json{{"@type", "addedProxy"}, {"id", 1}},
         R"(Expected TDLib's "addedProxies", got "addedProxy".)"},
        {telegram_request::PingProxy{}, Json{{"@type", "ok"}}, R"(Expected TDLib's "seconds", got "ok".)"},
        {telegram_request::SetOnline{true}, Json{{"@type", "optionValueBoolean"}, {"value", true}},
         R"(Expected TDLib's "ok", got "optionValueBoolean".)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typeErrorOf(c.request, c.answer), c.expected) << encodeRequest(c.request).json().dump();
}

} // namespace
} // namespace corvelle
