// SPDX-License-Identifier: GPL-3.0-or-later
// A chat's burst of messages replaces its own notification instead of piling up.
#include "features/notifications/domain/notification_bursts.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;
using Outgoing = NotificationBursts::Outgoing;

const NotificationBursts::TimePoint kBurstStart{};

NotificationText burstText(std::string body)
{
    return {"Ann", std::move(body)};
}

TEST(NotificationBursts, AChatsMessagesWithinTheWindowReplaceItsNotification)
{
    NotificationBursts bursts;
    ASSERT_EQ(bursts.add(42, burstText("one"), kBurstStart), (Outgoing{42, 0, burstText("one")}));
    EXPECT_FALSE(bursts.answered(42, 7u));
    EXPECT_EQ(bursts.add(42, burstText("two"), kBurstStart + 3s), (Outgoing{42, 7, burstText("two")}));
    bursts.answered(42, 7u);
    EXPECT_EQ(bursts.add(42, burstText("three"), kBurstStart + 7s), (Outgoing{42, 7, burstText("three")}))
        << "the window counts from the chat's latest notification";
    bursts.answered(42, 7u);
    EXPECT_EQ(bursts.add(43, burstText("other chat"), kBurstStart + 8s), (Outgoing{43, 0, burstText("other chat")}));
    bursts.answered(43, 8u);
    EXPECT_EQ(bursts.add(42, burstText("later"), kBurstStart + 13s), (Outgoing{42, 0, burstText("later")}))
        << "past the window: a new one";
    bursts.answered(42, 9u);
    EXPECT_EQ(bursts.chatOf(7), 42) << "an earlier notification still leads to its chat";
    EXPECT_EQ(bursts.chatOf(8), 43);
    EXPECT_EQ(bursts.chatOf(9), 42);
    EXPECT_EQ(bursts.chatOf(10), std::nullopt);
}

TEST(NotificationBursts, MessagesThatComeBeforeTheDesktopAnswersWaitAndTheLastReplaces)
{
    NotificationBursts bursts;
    ASSERT_TRUE(bursts.add(42, burstText("one"), kBurstStart));
    EXPECT_EQ(bursts.add(42, burstText("two"), kBurstStart + 1s), std::nullopt);
    EXPECT_EQ(bursts.add(42, burstText("three"), kBurstStart + 2s), std::nullopt);
    EXPECT_EQ(bursts.answered(42, 7u), (Outgoing{42, 7, burstText("three")}));
    EXPECT_EQ(bursts.answered(42, 7u), std::nullopt);

    // A failed answer: what waited goes as a new notification.
    ASSERT_TRUE(bursts.add(50, burstText("one"), kBurstStart));
    bursts.add(50, burstText("two"), kBurstStart + 1s);
    EXPECT_EQ(bursts.answered(50, std::nullopt), (Outgoing{50, 0, burstText("two")}));
    EXPECT_EQ(bursts.answered(51, 3u), std::nullopt) << "an answer for a chat that sent nothing";
    EXPECT_EQ(bursts.chatOf(3), std::nullopt);
}

TEST(NotificationBursts, AClosedNotificationIsForgotten)
{
    NotificationBursts bursts;
    bursts.add(42, burstText("one"), kBurstStart);
    bursts.answered(42, 7u);
    bursts.closed(7);
    EXPECT_EQ(bursts.chatOf(7), std::nullopt);
    EXPECT_EQ(bursts.add(42, burstText("two"), kBurstStart + 1s), (Outgoing{42, 0, burstText("two")}))
        << "a closed one is not replaced";
    bursts.closed(99); // not ours: nothing happens
}

TEST(NotificationBursts, RemembersABoundedNumberOfNotifications)
{
    NotificationBursts bursts;
    for (std::uint32_t id = 1; id <= NotificationBursts::kRemembered + 10; ++id) {
        bursts.add(ChatId(id), burstText("m"), kBurstStart);
        bursts.answered(ChatId(id), id);
    }
    EXPECT_EQ(bursts.chatOf(1), std::nullopt) << "the oldest went";
    EXPECT_EQ(bursts.chatOf(NotificationBursts::kRemembered + 10), ChatId(NotificationBursts::kRemembered + 10));
}

} // namespace
} // namespace corvelle::testing
