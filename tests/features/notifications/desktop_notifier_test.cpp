// SPDX-License-Identifier: GPL-3.0-or-later
// The notifier between the session and the desktop: it shows TDLib's notifications as they come,
// in the words the account allows, withdraws them as TDLib does, and leads a click back to its
// chat.
#include "features/notifications/application/desktop_notifier.h"
#include "features/notifications/domain/unread_title.h"
#include "features/notifications/recording_sender.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

constexpr ChatId kNotifierAnn = 42;
constexpr ChatId kNotifierClub = -1002;
constexpr NotificationGroupId kNotifierAnnGroup = 1;
constexpr NotificationGroupId kNotifierClubMentions = 2;

TelegramNotification messageNotification(NotificationId id, ChatId chat, std::string text, bool showPreview = true,
                                         bool silent = false)
{
    return {id, 1700000000, silent,
            TelegramMessage{.id = id * 10,
                            .chatId = chat,
                            .sender = {MessageSender::Kind::User, 77},
                            .content = {ContentKind::Text, std::move(text)}},
            showPreview};
}

struct NotifierFixture {
    NotifierFixture()
    {
        TelegramChatInfo ann;
        ann.id = kNotifierAnn;
        ann.title = "Ann";
        store->apply(session_event::NewChat{ann});
        TelegramChatInfo club = ann;
        club.id = kNotifierClub;
        club.kind = ChatKind::Supergroup;
        club.title = "Climbing club";
        store->apply(session_event::NewChat{club});
        store->apply(session_event::User{TelegramUser{77, "Ben", "Okafor", {}}});
    }

    void come(NotificationGroupId group, ChatId chat, std::vector<TelegramNotification> added,
              std::vector<NotificationId> removed = {}, bool soundEnabled = true)
    {
        store->apply(session_event::NotificationGroupChanged{group, NotificationGroupKind::Messages, chat, chat,
                                                             soundEnabled, 0, std::move(added), std::move(removed)});
    }
    void go(NotificationGroupId group, ChatId chat, std::vector<NotificationId> removed)
    {
        come(group, chat, {}, std::move(removed));
    }
    std::vector<std::pair<std::string, std::string>> words() const
    {
        std::vector<std::pair<std::string, std::string>> shown;
        for (const auto &sent : sender->sent)
            shown.emplace_back(sent.notification.summary.toStdString(), sent.notification.body.toStdString());
        return shown;
    }

    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>();
    RecordingSender *sender = new RecordingSender;
    bool active = false;
    ChatId onShow = 0;
    int alerts = 0;
    NotificationBursts::TimePoint now{};
    DesktopNotifier notifier{
        store, sender,
        DesktopNotifier::Window{[this] { return active; }, [this] { return onShow; }, [this] { ++alerts; }},
        [this] { return now; }};
};

TEST(DesktopNotifier, ShowsWhatTdlibNotifiesInTheWordsTheAccountAllows)
{
    NotifierFixture f;
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(1, kNotifierAnn, "See you at seven")});
    f.sender->sent.back().answer(17u);
    f.now += 10s;
    f.come(kNotifierClubMentions, kNotifierClub, {messageNotification(2, kNotifierClub, "@ann belay check?")});
    f.sender->sent.back().answer(18u);
    f.now += 10s;
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(3, kNotifierAnn, "The door code is 4711", false)});
    f.come(kNotifierClubMentions, kNotifierClub,
           {{4, 1700000000, false, std::nullopt, true}}); // a call's: not a message, not shown
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Ann", "See you at seven"},
        {"Climbing club", "Ben Okafor: @ann belay check?"},
        {"Ann", "New message"},
    };
    EXPECT_EQ(f.words(), expected) << "without a preview, neither the text nor the sender";
    for (const auto &sent : f.sender->sent) {
        EXPECT_EQ(sent.notification.replacesId, 0u);
        EXPECT_FALSE(sent.notification.silent);
    }
    EXPECT_EQ(f.alerts, 3) << "the window is inactive: each notification shown asks for attention";
}

TEST(DesktopNotifier, SilentNotificationsAndChatsWithoutSoundShowWithoutSound)
{
    NotifierFixture f;
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(1, kNotifierAnn, "shh", true, true)});
    f.come(kNotifierClubMentions, kNotifierClub, {messageNotification(2, kNotifierClub, "sound off")}, {}, false);
    ASSERT_EQ(f.sender->sent.size(), 2u);
    EXPECT_TRUE(f.sender->sent[0].notification.silent);
    EXPECT_TRUE(f.sender->sent[1].notification.silent);
}

TEST(DesktopNotifier, ABurstReplacesTheChatsNotificationAndNothingShowsForTheChatOnShow)
{
    NotifierFixture f;
    f.active = true; // the list on show: notifications, no alerts
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(1, kNotifierAnn, "one")});
    f.now += 1s;
    f.come(kNotifierAnnGroup, kNotifierAnn,
           {messageNotification(2, kNotifierAnn, "two"), messageNotification(3, kNotifierAnn, "three")});
    ASSERT_EQ(f.sender->sent.size(), 1u) << "the others wait for the desktop's id";
    f.sender->sent[0].answer(17u);
    ASSERT_EQ(f.sender->sent.size(), 2u);
    EXPECT_EQ(f.sender->sent[1].notification.replacesId, 17u);
    EXPECT_EQ(f.sender->sent[1].notification.body, "three");
    EXPECT_FALSE(f.sender->sent[1].notification.silent) << "new messages came meanwhile";
    f.sender->sent[1].answer(17u);
    EXPECT_EQ(f.alerts, 0);

    f.onShow = kNotifierAnn;
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(4, kNotifierAnn, "read as it comes")});
    EXPECT_EQ(f.sender->sent.size(), 2u);
    f.active = false;
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(5, kNotifierAnn, "away")});
    EXPECT_EQ(f.sender->sent.size(), 3u) << "in an inactive window, the chat on show is not looked at";
    EXPECT_EQ(f.alerts, 1);
}

TEST(DesktopNotifier, WithdrawsWhatTdlibWithdraws)
{
    NotifierFixture f;
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(1, kNotifierAnn, "one")});
    f.sender->sent[0].answer(17u);
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(2, kNotifierAnn, "two")});
    f.sender->sent[1].answer(17u);

    f.go(kNotifierAnnGroup, kNotifierAnn, {1});
    EXPECT_TRUE(f.sender->withdrawn.empty()) << "an older one going changes nothing on show";
    EXPECT_EQ(f.sender->sent.size(), 2u);

    f.now += 10s;
    f.come(kNotifierAnnGroup, kNotifierAnn,
           {messageNotification(3, kNotifierAnn, "three")}); // past the burst: a second one
    f.sender->sent[2].answer(18u);
    f.go(kNotifierAnnGroup, kNotifierAnn, {3});
    EXPECT_EQ(f.sender->withdrawn, std::vector<std::uint32_t>{18});

    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(4, kNotifierAnn, "deleted soon")}, {});
    ASSERT_EQ(f.sender->sent.size(), 4u);
    EXPECT_EQ(f.sender->sent[3].notification.replacesId, 0u) << "18 is gone; 17 is past the window";
    f.go(kNotifierAnnGroup, kNotifierAnn, {2, 4}); // read on the phone before the desktop answered
    EXPECT_EQ(f.sender->withdrawn, (std::vector<std::uint32_t>{18, 17}))
        << "17 closes at once; the one still on its way, once the desktop has named it";
    f.sender->sent[3].answer(19u);
    EXPECT_EQ(f.sender->withdrawn, (std::vector<std::uint32_t>{18, 17, 19}));
    QSignalSpy requested(&f.notifier, &DesktopNotifier::chatRequested);
    Q_EMIT f.sender->activated(19);
    EXPECT_EQ(requested.size(), 0) << "a withdrawn notification leads nowhere";
}

TEST(DesktopNotifier, WhenTheNotificationOnShowGoesTheNewestLeftTakesItsPlaceQuietly)
{
    NotifierFixture f;
    f.come(kNotifierAnnGroup, kNotifierAnn,
           {messageNotification(1, kNotifierAnn, "one"), messageNotification(2, kNotifierAnn, "two")});
    f.sender->sent[0].answer(17u);
    f.sender->sent[1].answer(17u);
    ASSERT_EQ(f.sender->sent.back().notification.body, "two");

    f.go(kNotifierAnnGroup, kNotifierAnn, {2}); // "two" deleted
    ASSERT_EQ(f.sender->sent.size(), 3u);
    EXPECT_EQ(f.sender->sent[2].notification.body, "one");
    EXPECT_EQ(f.sender->sent[2].notification.replacesId, 17u);
    EXPECT_TRUE(f.sender->sent[2].notification.silent);
    f.sender->sent[2].answer(17u);

    f.store->apply(
        session_event::NotificationChanged{kNotifierAnnGroup, messageNotification(1, kNotifierAnn, "one, edited")});
    ASSERT_EQ(f.sender->sent.size(), 4u);
    EXPECT_EQ(f.sender->sent[3].notification.body, "one, edited");
    EXPECT_TRUE(f.sender->sent[3].notification.silent);
    EXPECT_TRUE(f.sender->withdrawn.empty());
}

TEST(DesktopNotifier, NotificationsActiveBeforeTheStartDoNotShowAgain)
{
    NotifierFixture f;
    f.store->apply(session_event::ActiveNotifications{{{kNotifierAnnGroup,
                                                        NotificationGroupKind::Messages,
                                                        kNotifierAnn,
                                                        1,
                                                        {messageNotification(1, kNotifierAnn, "from yesterday")}}}});
    EXPECT_TRUE(f.sender->sent.empty());
    EXPECT_EQ(f.alerts, 0);
    f.go(kNotifierAnnGroup, kNotifierAnn, {1});
    EXPECT_TRUE(f.sender->withdrawn.empty()) << "not shown by this run: nothing to close";
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(2, kNotifierAnn, "today")});
    EXPECT_EQ(f.sender->sent.size(), 1u);
}

TEST(DesktopNotifier, AClickOnANotificationAsksForItsChat)
{
    NotifierFixture f;
    f.come(kNotifierAnnGroup, kNotifierAnn, {messageNotification(1, kNotifierAnn, "one")});
    f.sender->sent[0].answer(17u);
    QSignalSpy requested(&f.notifier, &DesktopNotifier::chatRequested);
    Q_EMIT f.sender->activated(99); // not ours
    Q_EMIT f.sender->activated(17);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0][0].value<ChatId>(), kNotifierAnn);
    Q_EMIT f.sender->closed(17);
    Q_EMIT f.sender->activated(17);
    EXPECT_EQ(requested.size(), 1) << "a closed notification is forgotten";
    f.go(kNotifierAnnGroup, kNotifierAnn, {1});
    EXPECT_TRUE(f.sender->withdrawn.empty()) << "the user closed it already";
}

TEST(UnreadTitle, CountsTheUnmutedUnreadChatsOfTheMainList)
{
    const auto title = [](AuthorizationStep step, std::map<ChatListRef, UnreadChatCount> counts) {
        SessionState state;
        state.authorization.step = step;
        state.unreadChatCounts = std::move(counts);
        return windowTitleFor(state);
    };
    const UnreadChatCount three{.totalCount = 40, .unreadCount = 5, .unreadUnmutedCount = 3};
    EXPECT_EQ(title(AuthorizationStep::Ready, {{ChatListRef::main(), three}}), "Corvelle (3)");
    EXPECT_EQ(title(AuthorizationStep::Ready, {{ChatListRef::main(), {.totalCount = 40, .unreadCount = 5}}}),
              "Corvelle")
        << "muted chats alone count nothing";
    EXPECT_EQ(title(AuthorizationStep::Ready, {{ChatListRef::archive(), three}, {ChatListRef::folder(2), three}}),
              "Corvelle")
        << "other lists count nothing";
    EXPECT_EQ(title(AuthorizationStep::Ready, {}), "Corvelle");
    EXPECT_EQ(title(AuthorizationStep::WaitPhoneNumber, {{ChatListRef::main(), three}}), "Corvelle") << "signed out";
}

} // namespace
} // namespace corvelle::testing
