// SPDX-License-Identifier: GPL-3.0-or-later
// Which new messages the desktop hears of, and in which words.
#include "features/notifications/domain/notification_rules.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

constexpr ChatId ann = 42; // Ann's private chat
constexpr ChatId club = -1002;
constexpr ChatId news = -1003;
constexpr std::int64_t rulesStart = 1700000000;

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
         {ruleChat(ann, ChatKind::Private, "Ann"), ruleChat(club, ChatKind::Supergroup, "Climbing club"),
          ruleChat(news, ChatKind::Channel, "News")})
        state.chats[made.id] = made;
    state.users[77] = TelegramUser{77, "Ben", "Okafor", {}};
    state.users[ann] = TelegramUser{ann, "Ann", "", {}};
    return state;
}

TelegramMessage incomingMessage(ChatId chat, MessageId id = 11, std::string text = "See you at seven",
                                UserId from = ann)
{
    return TelegramMessage{.id = id,
                           .chatId = chat,
                           .sender = {MessageSender::Kind::User, from},
                           .date = rulesStart + 30,
                           .content = {ContentKind::Text, std::move(text)}};
}

TEST(NotificationRules, DecideWhetherANewMessageNotifiesAndAlerts)
{
    const NotificationContext away{false, 0, rulesStart, true};
    const NotificationContext onOtherChat{true, club, rulesStart, true};
    const NotificationContext onItsChat{true, ann, rulesStart, true};
    const struct {
        const char *name;
        void (*change)(SessionState &, TelegramMessage &, NotificationContext &);
        NotificationContext context;
        NotificationDecision expected;
    } cases[] = {
        {"the window inactive: a notification and an alert", [](auto &, auto &, auto &) {}, away, {true, true}},
        {"the window inactive with the chat on show",
         [](auto &, auto &, auto &) {},
         {false, ann, rulesStart, true},
         {true, true}},
        {"the window active on another chat: a notification alone",
         [](auto &, auto &, auto &) {},
         onOtherChat,
         {true, false}},
        {"the window active on the list: a notification alone",
         [](auto &, auto &, auto &) {},
         {true, 0, rulesStart, true},
         {true, false}},
        {"the window active on its chat: nothing", [](auto &, auto &, auto &) {}, onItsChat, {false, false}},
        {"a muted chat",
         [](SessionState &s, auto &, auto &) {
             s.chats[ann].notificationSettings = {false, 3600};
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
             s.chats[ann].notificationSettings = {false, 0};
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
        {"sent before the start", [](auto &, TelegramMessage &m, auto &) { m.date = rulesStart - 3600; }, away, {}},
        {"dated a little before the start (the clocks' slack)",
         [](auto &, TelegramMessage &m, auto &) { m.date = rulesStart - notificationClockSlackSeconds; },
         away,
         {true, true}},
        {"a chat the session does not know", [](SessionState &s, auto &, auto &) { s.chats.erase(ann); }, away, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SessionState state = ruleSession();
        TelegramMessage message = incomingMessage(ann);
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
        {"a private chat: the text alone", incomingMessage(ann), {"Ann", "See you at seven"}},
        {"a group: the sender's name first",
         incomingMessage(club, 11, "Route setting moved", 77),
         {"Climbing club", "Ben Okafor: Route setting moved"}},
        {"a channel names no sender",
         TelegramMessage{.id = 11,
                         .chatId = news,
                         .sender = {MessageSender::Kind::Chat, news},
                         .content = {ContentKind::Text, "Out now"}},
         {"News", "Out now"}},
        {"media in the chat list's words",
         TelegramMessage{.id = 11,
                         .chatId = ann,
                         .sender = {MessageSender::Kind::User, ann},
                         .content = {ContentKind::Photo, "Harvest day"}},
         {"Ann", "Photo, Harvest day"}},
        {"a group's service message names its sender once",
         TelegramMessage{.id = 11,
                         .chatId = club,
                         .sender = {MessageSender::Kind::User, 77},
                         .content = {ContentKind::JoinedByLink, ""}},
         {"Climbing club", "Ben Okafor joined the group via invite link"}},
        {"a group's sender the session does not know", incomingMessage(club, 11, "Hi", 99), {"Climbing club", "Hi"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notificationTextOf(state, c.message), c.expected);
    }
}

} // namespace
} // namespace corvelle::testing
