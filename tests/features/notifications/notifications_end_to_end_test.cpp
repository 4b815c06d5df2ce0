// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications from end to end in the process: the bridge over the fake TDLib, which
// notifies as TDLib does (by the account's settings, fake_tdjson_notifications.cpp), the session,
// and the notifier, with a desktop that records what it is asked.
#include "features/notifications/application/desktop_notifier.h"
#include "features/notifications/recording_sender.h"
#include "features/telegram/data/bridge_fixture.h"

namespace corvelle::testing {
namespace {

constexpr std::int64_t kAnnChat = 42;
constexpr std::int64_t kClubChat = -1002;
constexpr std::int64_t kBen = 77;

Json chatUpdate(std::int64_t id, const char *title, Json type, Json settings = Json::object())
{
    Json notifications = {{"@type", "chatNotificationSettings"},
                          {"use_default_mute_for", true},
                          {"mute_for", 0},
                          {"use_default_show_preview", true},
                          {"show_preview", true},
                          {"use_default_disable_mention_notifications", true},
                          {"disable_mention_notifications", false}};
    notifications.update(settings);
    return {{"@type", "updateNewChat"},
            {"chat",
             {{"@type", "chat"},
              {"id", id},
              {"type", std::move(type)},
              {"title", title},
              {"last_read_inbox_message_id", 0},
              {"notification_settings", std::move(notifications)}}}};
}

Json privateChat(Json settings = Json::object())
{
    return chatUpdate(kAnnChat, "Ann", {{"@type", "chatTypePrivate"}, {"user_id", kAnnChat}}, std::move(settings));
}

/// The climbing club, a supergroup muted for a day.
Json mutedClub()
{
    return chatUpdate(kClubChat, "Climbing club",
                      {{"@type", "chatTypeSupergroup"}, {"supergroup_id", 1002}, {"is_channel", false}},
                      {{"use_default_mute_for", false}, {"mute_for", 86400}});
}

Json messageUpdate(std::int64_t chat, std::int64_t id, const char *text, std::int64_t from, bool mentionsMe = false)
{
    return {{"@type", "updateNewMessage"},
            {"message",
             {{"@type", "message"},
              {"id", id},
              {"chat_id", chat},
              {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", from}}},
              {"is_outgoing", false},
              {"date", 1700000000},
              {"contains_unread_mention", mentionsMe},
              {"content", {{"@type", "messageText"}, {"text", {{"@type", "formattedText"}, {"text", text}}}}}}}};
}

class NotificationsEndToEnd : public BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        fake.emulateNotifications();
        initialize();
        fake.push(R"({"@type":"updateAuthorizationState","authorization_state":{"@type":"authorizationStateReady"}})");
        // Signed in, the program asks TDLib for its notifications; TDLib sends none before.
        ASSERT_TRUE(runUntil([&] { return !fake.sentOfType("setOption").empty(); }));
        fake.pushObject({{"@type", "updateUser"},
                         {"user", {{"@type", "user"}, {"id", kBen}, {"first_name", "Ben"}, {"last_name", ""}}}});
        notifier = std::make_unique<DesktopNotifier>(
            bridge->session(), sender, DesktopNotifier::Window{[] { return false; }, [] { return ChatId(0); }, [] {}});
    }
    void TearDown() override
    {
        notifier.reset();
        BridgeTest::TearDown();
    }

    std::vector<std::pair<std::string, std::string>> shown() const
    {
        std::vector<std::pair<std::string, std::string>> words;
        for (const auto &sent : sender->sent)
            words.emplace_back(sent.notification.summary.toStdString(), sent.notification.body.toStdString());
        return words;
    }

    RecordingSender *sender = new RecordingSender;
    std::unique_ptr<DesktopNotifier> notifier;
};

TEST_F(NotificationsEndToEnd, TheProgramAsksTdlibForItsNotifications)
{
    const auto option = fake.sentOfType("setOption");
    ASSERT_EQ(option.size(), 1u);
    EXPECT_EQ(option[0]["name"], "notification_group_count_max");
    EXPECT_EQ(option[0]["value"]["@type"], "optionValueInteger");
    EXPECT_GT(option[0]["value"]["value"].get<int>(), 0) << "at 0, TDLib sends no notification at all";
}

TEST_F(NotificationsEndToEnd, AMentionInAMutedGroupNotifiesAndAPlainMessageThereDoesNot)
{
    fake.pushObject(mutedClub());
    fake.pushObject(privateChat());
    fake.pushObject(messageUpdate(kClubChat, 1 << 20, "Route setting moved to Friday", kBen));
    fake.pushObject(messageUpdate(kClubChat, 2 << 20, "@ann can you belay at six?", kBen, true));
    fake.pushObject(messageUpdate(kAnnChat, 3 << 20, "See you at seven", kAnnChat)); // the last one, to wait for
    ASSERT_TRUE(runUntil([&] { return sender->sent.size() >= 1; }));
    sender->sent[0].answer(17u);
    ASSERT_TRUE(runUntil([&] { return sender->sent.size() >= 2; }));
    drainEvents();
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Climbing club", "Ben: @ann can you belay at six?"},
        {"Ann", "See you at seven"},
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(NotificationsEndToEnd, ANotificationReadOnThePhoneGoesFromTheDesktop)
{
    fake.pushObject(privateChat());
    fake.pushObject(messageUpdate(kAnnChat, 1 << 20, "Are you still at the wall?", kAnnChat));
    ASSERT_TRUE(runUntil([&] { return sender->sent.size() == 1; }));
    sender->sent[0].answer(17u);
    fake.pushObject({{"@type", "updateChatReadInbox"},
                     {"chat_id", kAnnChat},
                     {"last_read_inbox_message_id", 1 << 20},
                     {"unread_count", 0}});
    ASSERT_TRUE(runUntil([&] { return !sender->withdrawn.empty(); }));
    EXPECT_EQ(sender->withdrawn, std::vector<std::uint32_t>{17});
}

TEST_F(NotificationsEndToEnd, WithoutPreviewsTheTextStaysOffTheDesktop)
{
    const struct {
        const char *name;
        std::vector<Json> updates;
    } cases[] = {
        {"the chat's own setting", {privateChat({{"use_default_show_preview", false}, {"show_preview", false}})}},
        {"the default of private chats",
         {{{"@type", "updateScopeNotificationSettings"},
           {"scope", {{"@type", "notificationSettingsScopePrivateChats"}}},
           {"notification_settings",
            {{"@type", "scopeNotificationSettings"},
             {"mute_for", 0},
             {"show_preview", false},
             {"disable_mention_notifications", false}}}},
          privateChat()}},
    };
    std::int64_t message = 1 << 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sender->sent.clear();
        for (const Json &update : c.updates)
            fake.pushObject(update);
        fake.pushObject(messageUpdate(kAnnChat, message += 1 << 20, "The door code is 4711", kAnnChat));
        ASSERT_TRUE(runUntil([&] { return sender->sent.size() == 1; }));
        EXPECT_EQ(shown(), (std::vector<std::pair<std::string, std::string>>{{"Ann", "New message"}}));
        sender->sent[0].answer(std::nullopt);
    }
}

} // namespace
} // namespace corvelle::testing
