// SPDX-License-Identifier: GPL-3.0-or-later
// In which words the desktop hears of a message.
#include "features/notifications/domain/notification_rules.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

constexpr ChatId kRulesAnn = 42; // Ann's private chat
constexpr ChatId kRulesClub = -1002;
constexpr ChatId kRulesNews = -1003;

TelegramChatInfo ruleChat(ChatId id, ChatKind kind, std::string title)
{
    TelegramChatInfo made;
    made.id = id;
    made.kind = kind;
    made.title = std::move(title);
    made.lastReadInboxMessageId = 10;
    return made;
}

/// Ann's private chat, the climbing club's supergroup and a news channel; Ben is a member of
/// the club.
SessionState ruleSession()
{
    SessionState state;
    for (TelegramChatInfo made :
         {ruleChat(kRulesAnn, ChatKind::Private, "Ann"), ruleChat(kRulesClub, ChatKind::Supergroup, "Climbing club"),
          ruleChat(kRulesNews, ChatKind::Channel, "News")})
        state.chats[made.id] = made;
    state.users[77] = TelegramUser{77, "Ben", "Okafor", {}};
    state.users[kRulesAnn] = TelegramUser{kRulesAnn, "Ann", "", {}};
    return state;
}

TelegramMessage incomingMessage(ChatId chat, MessageId id = 11, std::string text = "See you at seven",
                                UserId from = kRulesAnn)
{
    return TelegramMessage{.id = id,
                           .chatId = chat,
                           .sender = {MessageSender::Kind::User, from},
                           .content = {ContentKind::Text, std::move(text)}};
}

TEST(NotificationRules, TheChatsTitleIsTheSummaryAndGroupsNameTheSender)
{
    const SessionState state = ruleSession();
    const struct {
        const char *name;
        TelegramMessage message;
        NotificationText expected;
    } cases[] = {
        {"a private chat: the text alone", incomingMessage(kRulesAnn), {"Ann", "See you at seven"}},
        {"a group: the sender's name first",
         incomingMessage(kRulesClub, 11, "Route setting moved", 77),
         {"Climbing club", "Ben Okafor: Route setting moved"}},
        {"a channel names no sender",
         TelegramMessage{.id = 11,
                         .chatId = kRulesNews,
                         .sender = {MessageSender::Kind::Chat, kRulesNews},
                         .content = {ContentKind::Text, "Out now"}},
         {"News", "Out now"}},
        {"media in the chat list's words",
         TelegramMessage{.id = 11,
                         .chatId = kRulesAnn,
                         .sender = {MessageSender::Kind::User, kRulesAnn},
                         .content = {ContentKind::Photo, "Harvest day"}},
         {"Ann", "Photo, Harvest day"}},
        {"a group's service message names its sender once",
         TelegramMessage{.id = 11,
                         .chatId = kRulesClub,
                         .sender = {MessageSender::Kind::User, 77},
                         .content = {ContentKind::JoinedByLink, ""}},
         {"Climbing club", "Ben Okafor joined the group via invite link"}},
        {"a group's sender the session does not know",
         incomingMessage(kRulesClub, 11, "Hi", 99),
         {"Climbing club", "Hi"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notificationTextOf(state, c.message.chatId, c.message, true), c.expected);
        EXPECT_EQ(notificationTextOf(state, c.message.chatId, c.message, false),
                  (NotificationText{c.expected.summary, "New message"}))
            << "where the account keeps previews off, nothing of the message";
    }
}

} // namespace
} // namespace corvelle::testing
