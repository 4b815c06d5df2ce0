// SPDX-License-Identifier: GPL-3.0-or-later
// Every request the program sends, as the pinned TDLib reads it. TDLib parses a request before it
// looks at whether it can run it synchronously: a request of the right shape is refused only as
// one that "can't be executed synchronously", while a member of the wrong type, or an object of
// an unknown type, fails to parse. Members TDLib does not know are ignored by its parser, so the
// names of the members are checked by the tests of the encoding beside the data side.
#include "features/telegram/data/tdjson_ffi_bindings.h"
#include "features/telegram/data/tdlib_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace corvelle::testing {
namespace {

TEST(RealTdlibRequests, EveryRequestHasAShapeThatThePinnedTdlibParses)
{
    const TelegramRequest requests[] = {
        telegram_request::LoadChats{ChatListRef::folder(3), 50},
        telegram_request::DownloadFile{7, 1},
        telegram_request::SetPhoneNumber{"+1 555 0100"},
        telegram_request::CheckCode{"12345"},
        telegram_request::CheckPassword{"secret"},
        telegram_request::SetEmailAddress{"ann@example.com"},
        telegram_request::CheckEmailCode{"12345"},
        telegram_request::RegisterUser{"Ann", "Lee"},
        telegram_request::RequestQrCode{},
        telegram_request::ResendCode{},
        telegram_request::ResetEmailAddress{},
        telegram_request::RequestPasswordRecovery{},
        telegram_request::RecoverPassword{"12345", "new", "hint"},
        telegram_request::GetChatHistory{5, 100, -10, 50},
        telegram_request::OpenChat{5},
        telegram_request::CloseChat{5},
        telegram_request::ViewMessages{5, {100, 101}},
        telegram_request::SendMessage{5, "See you at seven"},
        telegram_request::ResendMessages{5, {100}},
        telegram_request::DeleteMessages{5, {100}, true},
        telegram_request::SetChatDraft{5, "Half a thought"},
        telegram_request::SetChatDraft{5, ""},
        telegram_request::GetRepliedMessage{5, 100},
        telegram_request::SearchChats{"ann", 50},
        telegram_request::SearchChatsOnServer{"ann", 50},
        telegram_request::SearchMessages{"see you", "", 50},
        telegram_request::SearchMessages{"see you", "1700000000,5,100", 20},
        telegram_request::LogOut{},
        telegram_request::AcceptTermsOfService{"12345.abc"},
        telegram_request::SetOnline{true},
        telegram_request::AddProxy{
            ProxySettings{"127.0.0.1", 1080, ProxySettings::Kind::Socks5, "ann", "pw", false, ""}, true},
        telegram_request::AddProxy{ProxySettings{"proxy.example", 8080, ProxySettings::Kind::Http, "", "", true, ""},
                                   false},
        telegram_request::AddProxy{
            ProxySettings{"proxy.example", 443, ProxySettings::Kind::Mtproto, "", "", false, "dd00112233"}, false},
        telegram_request::EnableProxy{1},
        telegram_request::DisableProxy{},
        telegram_request::RemoveProxy{1},
        telegram_request::GetProxies{},
        telegram_request::PingProxy{ProxySettings{"127.0.0.1", 1080, ProxySettings::Kind::Socks5, "", "", false, ""}},
        telegram_request::GetSupergroupFullInfo{1234567890},
        telegram_request::ViewMessages{5, {100}, true},
        telegram_request::SetChatNotificationSettings{5, ChatNotificationSettings{false, 3600}},
        telegram_request::SetChatNotificationSettings{
            5, ChatNotificationSettings{false, std::numeric_limits<std::int32_t>::max(), false, 5078299559046677200}},
        telegram_request::ToggleChatIsPinned{ChatListRef::main(), 5, true},
        telegram_request::ToggleChatIsPinned{ChatListRef::archive(), 5, false},
        telegram_request::ToggleChatIsPinned{ChatListRef::folder(2), 5, true},
        telegram_request::AddChatToList{5, ChatListRef::archive()},
        telegram_request::AddChatToList{5, ChatListRef::main()},
        telegram_request::ReadAllChatMentions{5},
        telegram_request::ReadAllChatReactions{5},
        telegram_request::ToggleChatIsMarkedAsUnread{5, true},
        telegram_request::ReadChatList{ChatListRef::main()},
        telegram_request::ReadChatList{ChatListRef::folder(2)},
        telegram_request::DeleteChatHistory{5, true, false},
        telegram_request::LeaveChat{-1001234567890},
        telegram_request::SearchPublicChats{"rust news"},
        telegram_request::SearchPublicChat{"rustnews"},
        telegram_request::JoinChat{-1001234567890},
        telegram_request::SendBotStartMessage{777, 777, ""},
    };
    TdjsonFfiBindings tdjson;
    JsonObject quiet;
    quiet.set("@type", "setLogVerbosityLevel").set("new_verbosity_level", 0);
    tdjson.execute(quiet);
    for (const TelegramRequest &request : requests) {
        const JsonObject encoded = encodeRequest(request);
        SCOPED_TRACE(encoded.json().dump());
        const std::optional<JsonObject> answer = tdjson.execute(encoded);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->json().value("message", ""), "The method can't be executed synchronously");
    }
}

} // namespace
} // namespace corvelle::testing
