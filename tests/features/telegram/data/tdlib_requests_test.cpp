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

TEST(TdlibRequestTimeouts, EachRequestWaitsWhatItsTypeDeclaresTenMinutesToSignInTenSecondsOtherwise)
{
    forEachRequestType([]<typename R>(const R &request) {
        const TelegramRequest sent = request;
        SCOPED_TRACE(encodeRequest(sent).typeName().value_or("(no @type)"));
        const std::chrono::milliseconds timeout = answerTimeoutOf(sent);
        EXPECT_EQ(std::optional(timeout), R::kAnswerTimeout.wait());
        EXPECT_EQ(timeout, signsIn<R>() ? std::chrono::milliseconds(10min) : std::chrono::milliseconds(10s));
    });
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
        {telegram_request::GetSupergroupFullInfo{5}, Json{{"@type", "supergroup"}, {"id", 5}},
         R"(Expected TDLib's "supergroupFullInfo", got "supergroup".)"},
        {telegram_request::GetSupergroupFullInfo{5}, Json{{"@type", "supergroupFullInfo"}, {"member_count", "12"}},
         R"(TDLib's "supergroupFullInfo" has no member count.)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typeErrorOf(c.request, c.answer), c.expected) << encodeRequest(c.request).json().dump();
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

} // namespace
} // namespace corvelle
