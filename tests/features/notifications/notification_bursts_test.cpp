// SPDX-License-Identifier: GPL-3.0-or-later
// A chat's burst of notifications replaces its own desktop notification instead of piling up, and
// each desktop notification knows which of TDLib's it stands for.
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

/// Adds TDLib's notification `id` of the chat (its group is the chat's id) and, when the desktop
/// is to show it, answers with `desktopId`; what was sent.
std::optional<Outgoing> addAndAnswer(NotificationBursts &bursts, ChatId chat, NotificationId id, const char *body,
                                     NotificationBursts::TimePoint at, std::uint32_t desktopId)
{
    auto sent = bursts.add(chat, {std::int32_t(chat), id}, burstText(body), true, at);
    if (sent)
        bursts.answered(sent->ticket, desktopId);
    return sent;
}

TEST(NotificationBursts, AChatsNotificationsWithinTheWindowReplaceItsDesktopNotification)
{
    NotificationBursts bursts;
    const auto replaced = [](const std::optional<Outgoing> &sent) { return sent ? sent->replacesId : 99u; };
    EXPECT_EQ(replaced(addAndAnswer(bursts, 42, 1, "one", kBurstStart, 7)), 0u);
    EXPECT_EQ(replaced(addAndAnswer(bursts, 42, 2, "two", kBurstStart + 3s, 7)), 7u);
    EXPECT_EQ(replaced(addAndAnswer(bursts, 42, 3, "three", kBurstStart + 7s, 7)), 7u)
        << "the window counts from the chat's latest notification";
    EXPECT_EQ(replaced(addAndAnswer(bursts, 43, 4, "other chat", kBurstStart + 8s, 8)), 0u);
    EXPECT_EQ(replaced(addAndAnswer(bursts, 42, 5, "later", kBurstStart + 13s, 9)), 0u) << "past the window: a new one";
    EXPECT_EQ(bursts.chatOf(7), 42) << "an earlier notification still leads to its chat";
    EXPECT_EQ(bursts.chatOf(8), 43);
    EXPECT_EQ(bursts.chatOf(9), 42);
    EXPECT_EQ(bursts.chatOf(10), std::nullopt);
}

TEST(NotificationBursts, NotificationsThatComeBeforeTheDesktopAnswersWaitAndTheNewestReplaces)
{
    NotificationBursts bursts;
    const auto first = bursts.add(42, {1, 1}, burstText("one"), true, kBurstStart);
    ASSERT_TRUE(first);
    EXPECT_EQ(bursts.add(42, {1, 2}, burstText("two"), true, kBurstStart + 1s), std::nullopt);
    EXPECT_EQ(bursts.add(42, {1, 3}, burstText("three"), false, kBurstStart + 2s), std::nullopt);
    const auto next = bursts.answered(first->ticket, 7u);
    ASSERT_EQ(next.send.size(), 1u);
    EXPECT_EQ(next.send[0], (Outgoing{first->ticket, 42, 7, burstText("three"), true}))
        << "the newest was silent, so the replacement is";
    EXPECT_EQ(bursts.answered(first->ticket, 7u), NotificationBursts::Actions{}) << "answered twice";

    // A failed answer: what waited goes as a new notification; a failed one alone is forgotten.
    const auto failing = bursts.add(50, {2, 4}, burstText("one"), true, kBurstStart);
    bursts.add(50, {2, 5}, burstText("two"), true, kBurstStart + 1s);
    const auto retried = bursts.answered(failing->ticket, std::nullopt);
    ASSERT_EQ(retried.send.size(), 1u);
    EXPECT_EQ(retried.send[0].replacesId, 0u);
    EXPECT_EQ(retried.send[0].text, burstText("two"));
    EXPECT_EQ(bursts.answered(retried.send[0].ticket, std::nullopt), NotificationBursts::Actions{});
    EXPECT_EQ(bursts.remove({{2, 4}, {2, 5}}), NotificationBursts::Actions{}) << "nothing shown, nothing to close";
    EXPECT_EQ(bursts.answered(12345, 3u), NotificationBursts::Actions{}) << "an answer for nothing sent";
}

TEST(NotificationBursts, RemovalClosesOnlyWhatIsWhollyWithdrawnAndOnlyOurOwn)
{
    NotificationBursts bursts;
    addAndAnswer(bursts, 42, 1, "one", kBurstStart, 7);
    addAndAnswer(bursts, 42, 2, "two", kBurstStart + 1s, 7);
    EXPECT_EQ(bursts.remove({{42, 99}, {41, 2}}), NotificationBursts::Actions{})
        << "an unknown id, and a known id of another group";
    EXPECT_EQ(bursts.remove({{42, 1}, {42, 2}}), (NotificationBursts::Actions{{}, {7}}));
    EXPECT_EQ(bursts.chatOf(7), std::nullopt);
    bursts.closed(7); // the desktop says so later: nothing happens
    EXPECT_EQ(bursts.remove({{42, 1}}), NotificationBursts::Actions{}) << "withdrawn once";
}

TEST(NotificationBursts, RemembersABoundedNumberOfNotifications)
{
    NotificationBursts bursts;
    for (std::uint32_t id = 1; id <= NotificationBursts::kRemembered + 10; ++id)
        addAndAnswer(bursts, ChatId(id), NotificationId(id), "m", kBurstStart, id);
    EXPECT_EQ(bursts.chatOf(1), std::nullopt) << "the oldest went";
    EXPECT_EQ(bursts.chatOf(NotificationBursts::kRemembered + 10), ChatId(NotificationBursts::kRemembered + 10));
}

} // namespace
} // namespace corvelle::testing
