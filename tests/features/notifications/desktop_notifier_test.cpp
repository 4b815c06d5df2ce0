// SPDX-License-Identifier: GPL-3.0-or-later
// The notifier between the session and the desktop: it follows the session's new messages and
// the connection, sends what the rules allow, and leads a click back to its chat.
#include "features/notifications/application/desktop_notifier.h"
#include "features/notifications/domain/unread_title.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kNotifierStart = 1700000000;

/// Records what it is asked to show; the test answers.
class RecordingSender : public NotificationSender {
public:
    struct Sent {
        Notification notification;
        Answer answer;
    };
    void send(const Notification &notification, Answer answer) override
    {
        sent.push_back({notification, std::move(answer)});
    }
    std::vector<Sent> sent;
};

struct NotifierFixture {
    NotifierFixture()
    {
        TelegramChatInfo ann;
        ann.id = 42;
        ann.title = "Ann";
        store->apply(session_event::NewChat{ann});
        TelegramChatInfo muted = ann;
        muted.id = 43;
        muted.title = "Quiet";
        muted.notificationSettings = {false, 3600};
        store->apply(session_event::NewChat{muted});
    }

    void connection(ConnectionState state) { store->apply(session_event::Connection{state}); }
    void message(ChatId chat, MessageId id, std::string text, std::int64_t date = kNotifierStart + 5)
    {
        store->apply(session_event::NewMessage{TelegramMessage{.id = id,
                                                               .chatId = chat,
                                                               .sender = {MessageSender::Kind::User, chat},
                                                               .date = date,
                                                               .content = {ContentKind::Text, std::move(text)}}});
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
        DesktopNotifier::Clock{[] { return kNotifierStart; }, [this] { return now; }}};
};

TEST(DesktopNotifier, SendsNewMessagesOnceTheSessionHasCaughtUp)
{
    NotifierFixture f;
    f.message(42, 1, "while TDLib catches up");
    f.connection(ConnectionState::Updating);
    f.message(42, 2, "still catching up");
    EXPECT_TRUE(f.sender->sent.empty());
    EXPECT_EQ(f.alerts, 0);

    f.connection(ConnectionState::Ready);
    f.connection(ConnectionState::Connecting); // a later drop does not make new messages history
    f.message(43, 3, "muted");
    f.message(42, 4, "See you at seven");
    ASSERT_EQ(f.sender->sent.size(), 1u);
    EXPECT_EQ(f.sender->sent[0].notification.summary, "Ann");
    EXPECT_EQ(f.sender->sent[0].notification.body, "See you at seven");
    EXPECT_EQ(f.sender->sent[0].notification.replacesId, 0u);
    EXPECT_EQ(f.alerts, 1) << "the window is inactive";

    f.message(42, 5, "sent before the start", kNotifierStart - 3600);
    EXPECT_EQ(f.sender->sent.size(), 1u);
}

TEST(DesktopNotifier, ABurstReplacesTheChatsNotification)
{
    NotifierFixture f;
    f.connection(ConnectionState::Ready);
    f.active = true; // the list on show: notifications, no alerts
    f.message(42, 1, "one");
    f.now += 1s;
    f.message(42, 2, "two");
    f.message(42, 3, "three");
    ASSERT_EQ(f.sender->sent.size(), 1u) << "the others wait for the desktop's id";
    f.sender->sent[0].answer(17u);
    ASSERT_EQ(f.sender->sent.size(), 2u);
    EXPECT_EQ(f.sender->sent[1].notification.replacesId, 17u);
    EXPECT_EQ(f.sender->sent[1].notification.body, "three");
    f.sender->sent[1].answer(17u);
    EXPECT_EQ(f.alerts, 0);

    f.onShow = 42;
    f.message(42, 4, "read as it comes");
    EXPECT_EQ(f.sender->sent.size(), 2u);
}

TEST(DesktopNotifier, AClickOnANotificationAsksForItsChat)
{
    NotifierFixture f;
    f.connection(ConnectionState::Ready);
    f.message(42, 1, "one");
    f.sender->sent[0].answer(17u);
    QSignalSpy requested(&f.notifier, &DesktopNotifier::chatRequested);
    Q_EMIT f.sender->activated(99); // not ours
    Q_EMIT f.sender->activated(17);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0][0].value<ChatId>(), 42);
    Q_EMIT f.sender->closed(17);
    Q_EMIT f.sender->activated(17);
    EXPECT_EQ(requested.size(), 1) << "a closed notification is forgotten";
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
