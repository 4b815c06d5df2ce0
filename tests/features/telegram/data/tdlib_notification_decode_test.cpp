// SPDX-License-Identifier: GPL-3.0-or-later
// TDLib's notification updates, in the form TDLib 1.8.67 sends them, read and handed on by the
// session as changes of notifications.
#include "features/telegram/data/tdlib_session_decode.h"
#include "features/telegram/domain/session_state.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

constexpr ChatId kDecodeClub = -1001234567890;

Json decodeMessageIn(ChatId chat, MessageId id, const char *text)
{
    return {{"@type", "message"},
            {"id", id},
            {"chat_id", chat},
            {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", 77}}},
            {"is_outgoing", false},
            {"date", 1700000100},
            {"contains_unread_mention", true},
            {"content", {{"@type", "messageText"}, {"text", {{"@type", "formattedText"}, {"text", text}}}}}};
}

Json decodeNotification(int id, Json type, bool silent = false)
{
    return {{"@type", "notification"}, {"id", id}, {"date", 1700000101}, {"is_silent", silent}, {"type", type}};
}

Json decodeNewMessage(Json message, bool showPreview)
{
    return {{"@type", "notificationTypeNewMessage"}, {"message", std::move(message)}, {"show_preview", showPreview}};
}

Json decodeGroupUpdate(Json added, Json removed, const char *type = "notificationGroupTypeMentions",
                       const char *sound = "6190465563464270603")
{
    return {{"@type", "updateNotificationGroup"},
            {"notification_group_id", 3},
            {"type", {{"@type", type}}},
            {"chat_id", kDecodeClub},
            {"notification_settings_chat_id", 77},
            {"notification_sound_id", sound},
            {"total_count", 4},
            {"added_notifications", std::move(added)},
            {"removed_notification_ids", std::move(removed)}};
}

TelegramMessage decodedMessage(MessageId id, const char *text)
{
    return TelegramMessage{.id = id,
                           .chatId = kDecodeClub,
                           .sender = {MessageSender::Kind::User, 77},
                           .date = 1700000100,
                           .content = {ContentKind::Text, text}};
}

/// The one change that the update makes, or nothing.
std::optional<NotificationEvent> changeOf(const Json &update)
{
    auto event = decodeSessionEvent(JsonObject(update));
    if (!event)
        return std::nullopt;
    SessionState state; // no chat known: notifications reach their readers all the same
    std::vector<SessionChange> changes;
    applySessionEvent(state, std::move(*event), changes);
    if (changes.size() != 1 || !std::holds_alternative<session_change::Notifications>(changes[0]))
        return std::nullopt;
    return std::get<session_change::Notifications>(changes[0]).event;
}

TEST(NotificationDecode, ReadsTheNotificationUpdatesAsTdlibSendsThem)
{
    const TelegramNotification mention{11, 1700000101, false, decodedMessage(41, "@ann belay check?"), true};
    const struct {
        const char *name;
        Json update;
        std::optional<NotificationEvent> expected;
    } cases[] = {
        {"a mention comes to a group's mentions",
         decodeGroupUpdate(Json::array({decodeNotification(
                               11, decodeNewMessage(decodeMessageIn(kDecodeClub, 41, "@ann belay check?"), true))}),
                           Json::array()),
         session_event::NotificationGroupChanged{
             3, NotificationGroupKind::Mentions, kDecodeClub, 77, true, 4, {mention}, {}}},
        {"read elsewhere: withdrawn, with a silent one added and the sound off",
         decodeGroupUpdate(Json::array({decodeNotification(
                               12, decodeNewMessage(decodeMessageIn(kDecodeClub, 42, "quiet"), false), true)}),
                           Json::array({9, 11}), "notificationGroupTypeMessages", "0"),
         session_event::NotificationGroupChanged{
             3,
             NotificationGroupKind::Messages,
             kDecodeClub,
             77,
             false,
             4,
             {TelegramNotification{12, 1700000101, true, decodedMessage(42, "quiet"), false}},
             {9, 11}}},
        {"a notification of a call carries no message",
         decodeGroupUpdate(
             Json::array({decodeNotification(13, {{"@type", "notificationTypeNewCall"}, {"call_id", 5}})}),
             Json::array(), "notificationGroupTypeCalls"),
         session_event::NotificationGroupChanged{3,
                                                 NotificationGroupKind::Calls,
                                                 kDecodeClub,
                                                 77,
                                                 true,
                                                 4,
                                                 {TelegramNotification{13, 1700000101, false, std::nullopt, false}},
                                                 {}}},
        {"a preview flag that is missing keeps the text off the screen",
         decodeGroupUpdate(
             Json::array({decodeNotification(
                 14, {{"@type", "notificationTypeNewMessage"}, {"message", decodeMessageIn(kDecodeClub, 41, "x")}})}),
             Json::array()),
         session_event::NotificationGroupChanged{
             3,
             NotificationGroupKind::Mentions,
             kDecodeClub,
             77,
             true,
             4,
             {TelegramNotification{14, 1700000101, false, decodedMessage(41, "x"), false}},
             {}}},
        {"a notification without an id is left out, ids that are not ids too",
         decodeGroupUpdate(Json::array({{{"@type", "notification"}, {"date", 1}}, "junk"}), Json::array({"7", -1, 8})),
         session_event::NotificationGroupChanged{
             3, NotificationGroupKind::Mentions, kDecodeClub, 77, true, 4, {}, {8}}},
        {"a group without its id is dropped",
         [] {
             Json update = decodeGroupUpdate(Json::array(), Json::array({1}));
             update.erase("notification_group_id");
             return update;
         }(),
         std::nullopt},
        {"the notifications active from before",
         {{"@type", "updateActiveNotifications"},
          {"groups",
           {{{"@type", "notificationGroup"},
             {"id", 3},
             {"type", {{"@type", "notificationGroupTypeMentions"}}},
             {"chat_id", kDecodeClub},
             {"total_count", 1},
             {"notifications",
              {decodeNotification(11, decodeNewMessage(decodeMessageIn(kDecodeClub, 41, "@ann belay check?"), true))}}},
            {{"@type", "notificationGroup"}, {"type", {{"@type", "notificationGroupTypeMessages"}}}}}}},
         session_event::ActiveNotifications{{{3, NotificationGroupKind::Mentions, kDecodeClub, 1, {mention}}}}},
        {"no list of groups", {{"@type", "updateActiveNotifications"}, {"groups", 5}}, std::nullopt},
        {"a notification changed",
         {{"@type", "updateNotification"},
          {"notification_group_id", 3},
          {"notification",
           decodeNotification(11, decodeNewMessage(decodeMessageIn(kDecodeClub, 41, "@ann belay check?"), true))}},
         session_event::NotificationChanged{3, mention}},
        {"a change without its notification",
         {{"@type", "updateNotification"}, {"notification_group_id", 3}},
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeOf(c.update), c.expected);
    }
}

} // namespace
} // namespace corvelle::testing
