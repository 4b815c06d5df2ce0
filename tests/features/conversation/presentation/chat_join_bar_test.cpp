// SPDX-License-Identifier: GPL-3.0-or-later
// A chat that the user is not in yet: what the session says they can do there, and the "Join" or
// "Start" button in the composer's place, which gives way to the composer only once the session
// says that the user is in.
#include "features/conversation/presentation/chat_join_bar.h"

#include "core/ui/filled_button.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/conversation/presentation/message_composer.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/event_loop.h"
#include "support/fake_telegram_service.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

constexpr ChatId kJoinBarGroup = -1001;
constexpr ChatId kJoinBarBot = 8;

TelegramChatInfo joinBarChat(ChatId id, ChatKind kind, std::int64_t peer)
{
    TelegramChatInfo chat;
    chat.id = id;
    chat.kind = kind;
    chat.peerId = peer;
    chat.title = "A chat";
    return chat;
}

TelegramGroup joinBarSupergroup(std::int64_t id, MemberStatus status, bool channel = false, bool canPost = false)
{
    TelegramGroup group{TelegramGroup::Kind::Supergroup, id, 10, channel};
    group.status = status;
    group.canPostMessages = canPost;
    return group;
}

TEST(ChatEntry, FollowsWhereTheSessionSaysTheUserStands)
{
    TelegramMessage said;
    said.id = 1;
    said.chatId = kJoinBarBot;
    const struct {
        const char *name;
        TelegramChatInfo chat;
        std::optional<TelegramGroup> group;
        ChatEntry expected;
    } cases[] = {
        {"a public group the user left", joinBarChat(-1, ChatKind::Supergroup, 40),
         joinBarSupergroup(40, MemberStatus::Left), ChatEntry::Join},
        {"a public channel", joinBarChat(-2, ChatKind::Channel, 41), joinBarSupergroup(41, MemberStatus::Left, true),
         ChatEntry::Join},
        {"a group the user is in", joinBarChat(-3, ChatKind::Supergroup, 42),
         joinBarSupergroup(42, MemberStatus::Member), ChatEntry::Write},
        {"a channel the user reads", joinBarChat(-4, ChatKind::Channel, 43),
         joinBarSupergroup(43, MemberStatus::Member, true), ChatEntry::ReadOnly},
        {"a channel whose admin posts", joinBarChat(-5, ChatKind::Channel, 44),
         joinBarSupergroup(44, MemberStatus::Administrator, true, true), ChatEntry::Write},
        {"a channel's admin who may not post", joinBarChat(-6, ChatKind::Channel, 45),
         joinBarSupergroup(45, MemberStatus::Administrator, true, false), ChatEntry::ReadOnly},
        {"a group that barred the user", joinBarChat(-7, ChatKind::Supergroup, 46),
         joinBarSupergroup(46, MemberStatus::Banned), ChatEntry::ReadOnly},
        {"a group TDLib has not described", joinBarChat(-8, ChatKind::Supergroup, 47), std::nullopt, ChatEntry::Write},
        {"a bot never written to", joinBarChat(kJoinBarBot, ChatKind::Private, 8), std::nullopt, ChatEntry::StartBot},
        {"a person", joinBarChat(7, ChatKind::Private, 7), std::nullopt, ChatEntry::Write},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SessionState state;
        state.users[7] = TelegramUser{7, "Ann"};
        state.users[8] = TelegramUser{8, "Weather", "", std::nullopt, true};
        if (c.group)
            state.supergroups[c.group->id] = *c.group;
        EXPECT_EQ(chatEntryOf(state, c.chat), c.expected);
    }
    // Once the bot has a message, it is written to.
    SessionState state;
    state.users[8] = TelegramUser{8, "Weather", "", std::nullopt, true};
    TelegramChatInfo started = joinBarChat(kJoinBarBot, ChatKind::Private, 8);
    started.lastMessage = said;
    EXPECT_EQ(chatEntryOf(state, started), ChatEntry::Write);
}

class JoinBarScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        service->apply(session_event::User{TelegramUser{8, "Weather", "", std::nullopt, true}});
        service->apply(session_event::Group{joinBarSupergroup(40, MemberStatus::Left)});
        service->apply(session_event::NewChat{joinBarChat(kJoinBarGroup, ChatKind::Supergroup, 40)});
        service->apply(session_event::NewChat{joinBarChat(kJoinBarBot, ChatKind::Private, 8)});
    }

    std::unique_ptr<ConversationScreen> show(ChatId chat)
    {
        auto screen = std::make_unique<ConversationScreen>(service, nullptr, chat);
        screen->resize(600, 400);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }
    static bool composerShown(const ConversationScreen &screen) { return screen.composer()->isVisibleTo(&screen); }
    static bool buttonShown(const ConversationScreen &screen, const char *label)
    {
        return screen.joinBar()->isVisibleTo(&screen) && screen.joinBar()->button()->label() == QLatin1String(label);
    }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
};

TEST_F(JoinBarScreen, JoinAsksTdlibAndTheComposerComesOnlyWithTheUpdateThatTheUserIsAMember)
{
    const auto screen = show(kJoinBarGroup);
    ASSERT_TRUE(buttonShown(*screen, ChatJoinBar::kJoin));
    EXPECT_FALSE(composerShown(*screen));

    // A refusal says why in the bar, and the button can be pressed again.
    QTest::mouseClick(screen->joinBar()->button(), Qt::LeftButton);
    ASSERT_EQ(service->requestsOf<telegram_request::JoinChat>().size(), 1u);
    EXPECT_FALSE(screen->joinBar()->button()->isEnabled()) << "one join at a time";
    service->failAll<telegram_request::JoinChat>(std::make_exception_ptr(TdlibException(400, "CHANNELS_TOO_MUCH")));
    ASSERT_TRUE(runUntil([&] { return screen->joinBar()->problemLine()->isVisibleTo(screen.get()); }));
    EXPECT_EQ(screen->joinBar()->problemLine()->text(), QStringLiteral("Could not join: CHANNELS_TOO_MUCH"));
    EXPECT_TRUE(screen->joinBar()->button()->isEnabled());
    EXPECT_FALSE(composerShown(*screen));

    QTest::mouseClick(screen->joinBar()->button(), Qt::LeftButton);
    const auto joins = service->requestsOf<telegram_request::JoinChat>();
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_EQ(joins[1].chatId, kJoinBarGroup);
    // TDLib's "ok" alone is no proof: the composer waits for the group's update.
    service->answerAll<telegram_request::JoinChat>(Accepted{});
    drainEvents();
    EXPECT_FALSE(composerShown(*screen));
    service->apply(session_event::Group{joinBarSupergroup(40, MemberStatus::Member)});
    EXPECT_TRUE(composerShown(*screen));
    EXPECT_FALSE(screen->joinBar()->isVisibleTo(screen.get()));
}

TEST_F(JoinBarScreen, StartSendsTheBotItsStartAndTheComposerComesWithTheFirstMessage)
{
    const auto screen = show(kJoinBarBot);
    ASSERT_TRUE(buttonShown(*screen, ChatJoinBar::kStart));
    EXPECT_FALSE(composerShown(*screen));
    QTest::mouseClick(screen->joinBar()->button(), Qt::LeftButton);
    const auto starts = service->requestsOf<telegram_request::SendBotStartMessage>();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].botUserId, 8);
    EXPECT_EQ(starts[0].chatId, kJoinBarBot);
    EXPECT_EQ(starts[0].parameter, "");

    TelegramMessage start;
    start.id = 5;
    start.chatId = kJoinBarBot;
    start.isOutgoing = true;
    start.content.text = "/start";
    service->apply(session_event::ChatLastMessage{kJoinBarBot, start, {}});
    EXPECT_TRUE(composerShown(*screen));
    EXPECT_FALSE(screen->joinBar()->isVisibleTo(screen.get()));
}

} // namespace
} // namespace corvelle::testing
