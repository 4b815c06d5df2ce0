// SPDX-License-Identifier: GPL-3.0-or-later
// Which new messages the desktop hears of, and in which words.
#include "features/notifications/domain/notification_rules.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

constexpr ChatId kRulesAnn = 42; // Ann's private chat
constexpr ChatId kRulesClub = -1002;
constexpr ChatId kRulesNews = -1003;
constexpr std::int64_t kRulesStart = 1700000000;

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
                           .date = kRulesStart + 30,
                           .content = {ContentKind::Text, std::move(text)}};
}

TEST(NotificationRules, DecideWhetherANewMessageNotifiesAndAlerts)
{
    const NotificationContext away{false, 0, kRulesStart, true};
    const NotificationContext onOtherChat{true, kRulesClub, kRulesStart, true};
    const NotificationContext onItsChat{true, kRulesAnn, kRulesStart, true};
    const struct {
        const char *name;
        void (*change)(SessionState &, TelegramMessage &, NotificationContext &);
        NotificationContext context;
        NotificationDecision expected;
    } cases[] = {
        {"the window inactive: a notification and an alert", [](auto &, auto &, auto &) {}, away, {true, true}},
        {"the window inactive with the chat on show",
         [](auto &, auto &, auto &) {},
         {false, kRulesAnn, kRulesStart, true},
         {true, true}},
        {"the window active on another chat: a notification alone",
         [](auto &, auto &, auto &) {},
         onOtherChat,
         {true, false}},
        {"the window active on the list: a notification alone",
         [](auto &, auto &, auto &) {},
         {true, 0, kRulesStart, true},
         {true, false}},
        {"the window active on its chat: nothing", [](auto &, auto &, auto &) {}, onItsChat, {false, false}},
        {"a muted chat",
         [](SessionState &s, auto &, auto &) {
             s.chats[kRulesAnn].notificationSettings = {false, 3600};
         },
         away,
         {}},
        {"muted by its kind's defaults",
         [](SessionState &s, auto &, auto &) { s.scopeMuteFor[size_t(NotificationScope::PrivateChats)] = 3600; },
         away,
         {}},
        {"its own settings unmute it under muted defaults",
         [](SessionState &s, auto &, auto &) {
             s.scopeMuteFor[size_t(NotificationScope::PrivateChats)] = 3600;
             s.chats[kRulesAnn].notificationSettings = {false, 0};
         },
         away,
         {true, true}},
        {"another kind's defaults muted",
         [](SessionState &s, auto &, auto &) { s.scopeMuteFor[size_t(NotificationScope::GroupChats)] = 3600; },
         away,
         {true, true}},
        {"the user's own message", [](auto &, TelegramMessage &m, auto &) { m.isOutgoing = true; }, away, {}},
        {"read elsewhere before it came", [](auto &, TelegramMessage &m, auto &) { m.id = 10; }, away, {}},
        {"an older message than the last read", [](auto &, TelegramMessage &m, auto &) { m.id = 3; }, away, {}},
        {"while TDLib still catches up after the start",
         [](auto &, auto &, NotificationContext &c) { c.caughtUp = false; },
         away,
         {}},
        {"sent before the start", [](auto &, TelegramMessage &m, auto &) { m.date = kRulesStart - 3600; }, away, {}},
        {"dated a little before the start (the clocks' slack)",
         [](auto &, TelegramMessage &m, auto &) { m.date = kRulesStart - kNotificationClockSlackSeconds; },
         away,
         {true, true}},
        {"a chat the session does not know",
         [](SessionState &s, auto &, auto &) { s.chats.erase(kRulesAnn); },
         away,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SessionState state = ruleSession();
        TelegramMessage message = incomingMessage(kRulesAnn);
        NotificationContext context = c.context;
        c.change(state, message, context);
        EXPECT_EQ(decideNotification(state, message, context), c.expected);
    }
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
        EXPECT_EQ(notificationTextOf(state, c.message), c.expected);
    }
}

} // namespace
} // namespace corvelle::testing
