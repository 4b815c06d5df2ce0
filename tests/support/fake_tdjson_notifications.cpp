// SPDX-License-Identifier: GPL-3.0-or-later
// TDLib's notifications, as the fake TDLib plays them: once a test turns them on
// (fake_tdjson_emulate_notifications, or a scenario's "notifications": true), the fake follows
// the updates on their way to the program as TDLib's notification manager does, and sends the
// notification updates that TDLib would send after them:
//
// - none until the program sets the option "notification_group_count_max" above 0 (TDLib's
//   default is 0, which sends none); past that many groups, the oldest group is withdrawn, and a
//   group keeps "notification_group_size_max" notifications (10 by default), the oldest going;
// - for someone else's new message that is not read yet: in a chat that is not muted (by its own
//   mute time, or by its kind's default), a notification in the chat's messages group; a message
//   that mentions the user or replies to them ("contains_unread_mention") goes to the chat's
//   mentions group, muted or not, unless mention notifications are off for the chat (its own
//   setting, or its kind's default);
// - "show_preview" from the chat's setting, or its kind's default;
// - when the chat is read ("updateChatReadInbox", read elsewhere too) or messages are deleted
//   for good ("updateDeleteMessages"), the notifications of those messages are withdrawn
//   ("removed_notification_ids").
//
// What it cannot do as TDLib does: it never marks a notification silent (a message does not say
// that it was sent silently; TDLib learns that from Telegram's servers), it names one sound for
// every chat, it sends at once where TDLib waits a moment, it withdraws a chat's mentions with
// its ordinary messages when the chat is read (TDLib withdraws them as the mentions are read),
// and it sends no "updateActiveNotifications", since it keeps nothing between runs.
#include "support/fake_tdjson_notifications.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace fake_tdjson {

namespace {

using nlohmann::json;

struct Settings {
    std::optional<std::int64_t> muteFor;
    std::optional<bool> showPreview;
    std::optional<bool> disableMentions;
};

struct Active {
    std::int32_t id = 0;
    std::int64_t messageId = 0;
};

struct Group {
    std::int32_t id = 0;
    std::int64_t chat = 0;
    bool mentions = false;
    std::vector<Active> notifications;
    std::uint64_t touched = 0; // when a notification last came, for the oldest group to go
};

struct Notifications {
    std::mutex mutex;
    bool on = false;
    std::int64_t groupCountMax = 0;
    std::int64_t groupSizeMax = 10;
    std::map<std::string, Settings> scopes;      // by the scope's "@type"
    std::map<std::int64_t, Settings> chats;      // each chat's own settings
    std::map<std::int64_t, std::string> scopeOf; // each chat's scope
    std::map<std::int64_t, std::int64_t> lastRead;
    std::map<std::pair<std::int64_t, bool>, Group> groups;
    std::int32_t nextNotificationId = 1;
    std::int32_t nextGroupId = 1;
    std::uint64_t clock = 0;
};

Notifications &state()
{
    static Notifications instance;
    return instance;
}

std::int64_t int64Of(const json &value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_string())
        return std::stoll(value.get<std::string>());
    return 0;
}

/// A chat's own settings: what it does not take from its kind's default.
Settings chatSettingsOf(const json &settings)
{
    Settings read;
    if (!settings.value("use_default_mute_for", true))
        read.muteFor = settings.value("mute_for", 0);
    if (!settings.value("use_default_show_preview", true))
        read.showPreview = settings.value("show_preview", true);
    if (!settings.value("use_default_disable_mention_notifications", true))
        read.disableMentions = settings.value("disable_mention_notifications", false);
    return read;
}

std::string scopeOfType(const json &type)
{
    const std::string name = type.value("@type", "");
    if (name == "chatTypeBasicGroup" || (name == "chatTypeSupergroup" && !type.value("is_channel", false)))
        return "notificationSettingsScopeGroupChats";
    if (name == "chatTypeSupergroup")
        return "notificationSettingsScopeChannelChats";
    return "notificationSettingsScopePrivateChats";
}

/// The chat's setting, or its kind's default, or TDLib's.
template<typename T>
T effective(Notifications &s, std::int64_t chat, std::optional<T> Settings::*member, T fallback)
{
    if (const auto own = s.chats[chat].*member)
        return *own;
    if (const auto scope = s.scopes[s.scopeOf[chat]].*member)
        return *scope;
    return fallback;
}

json groupUpdate(const Group &group, json added, std::vector<std::int32_t> removed)
{
    return {{"@type", "updateNotificationGroup"},
            {"notification_group_id", group.id},
            {"type", {{"@type", group.mentions ? "notificationGroupTypeMentions" : "notificationGroupTypeMessages"}}},
            {"chat_id", group.chat},
            {"notification_settings_chat_id", group.chat},
            {"notification_sound_id", "1"},
            {"total_count", group.notifications.size()},
            {"added_notifications", std::move(added)},
            {"removed_notification_ids", std::move(removed)}};
}

/// Withdraws the group's notifications that `goes` picks.
template<typename Picks>
void withdraw(Group &group, Picks goes, std::vector<std::string> &out)
{
    std::vector<std::int32_t> removed;
    std::erase_if(group.notifications, [&](const Active &active) {
        if (!goes(active))
            return false;
        removed.push_back(active.id);
        return true;
    });
    if (!removed.empty())
        out.push_back(groupUpdate(group, json::array(), std::move(removed)).dump());
}

void newMessage(Notifications &s, const json &message, std::vector<std::string> &out)
{
    const std::int64_t chat = int64Of(message.value("chat_id", json()));
    const std::int64_t id = int64Of(message.value("id", json()));
    if (message.value("is_outgoing", false) || id <= s.lastRead[chat])
        return;
    const bool mention =
        message.value("contains_unread_mention", false) && !effective<bool>(s, chat, &Settings::disableMentions, false);
    if (!mention && effective<std::int64_t>(s, chat, &Settings::muteFor, 0) > 0)
        return;
    Group &group = s.groups[{chat, mention}];
    if (group.id == 0)
        group = Group{s.nextGroupId++, chat, mention, {}, 0};
    group.touched = ++s.clock;
    const Active added{s.nextNotificationId++, id};
    group.notifications.push_back(added);
    std::vector<std::int32_t> removed;
    while (std::int64_t(group.notifications.size()) > s.groupSizeMax) {
        removed.push_back(group.notifications.front().id);
        group.notifications.erase(group.notifications.begin());
    }
    json notification = {{"@type", "notification"},
                         {"id", added.id},
                         {"date", message.value("date", 0)},
                         {"is_silent", false},
                         {"type",
                          {{"@type", "notificationTypeNewMessage"},
                           {"message", message},
                           {"show_preview", effective<bool>(s, chat, &Settings::showPreview, true)}}}};
    out.push_back(groupUpdate(group, json::array({std::move(notification)}), std::move(removed)).dump());
    // Past the most groups, the oldest one is withdrawn.
    std::vector<Group *> shown;
    for (auto &[key, each] : s.groups)
        if (!each.notifications.empty())
            shown.push_back(&each);
    if (std::int64_t(shown.size()) > s.groupCountMax) {
        Group *oldest = *std::min_element(shown.begin(), shown.end(),
                                          [](const Group *a, const Group *b) { return a->touched < b->touched; });
        withdraw(
            *oldest, [](const Active &) { return true; }, out);
    }
}

void follow(Notifications &s, const json &update, std::vector<std::string> &out)
{
    const std::string type = update.value("@type", "");
    if (type == "updateNewChat") {
        const json chat = update.value("chat", json::object());
        const std::int64_t id = int64Of(chat.value("id", json()));
        s.scopeOf[id] = scopeOfType(chat.value("type", json::object()));
        s.chats[id] = chatSettingsOf(chat.value("notification_settings", json::object()));
        s.lastRead[id] = int64Of(chat.value("last_read_inbox_message_id", json(0)));
    } else if (type == "updateChatNotificationSettings") {
        s.chats[int64Of(update.value("chat_id", json()))] =
            chatSettingsOf(update.value("notification_settings", json::object()));
    } else if (type == "updateScopeNotificationSettings") {
        const json settings = update.value("notification_settings", json::object());
        s.scopes[update.value("scope", json::object()).value("@type", "")] =
            Settings{settings.value("mute_for", 0), settings.value("show_preview", true),
                     settings.value("disable_mention_notifications", false)};
    } else if (type == "updateNewMessage" && s.groupCountMax > 0) {
        newMessage(s, update.value("message", json::object()), out);
    } else if (type == "updateChatReadInbox") {
        const std::int64_t chat = int64Of(update.value("chat_id", json()));
        const std::int64_t read = int64Of(update.value("last_read_inbox_message_id", json(0)));
        s.lastRead[chat] = read;
        for (const bool mentions : {false, true})
            if (const auto group = s.groups.find({chat, mentions}); group != s.groups.end())
                withdraw(
                    group->second, [read](const Active &active) { return active.messageId <= read; }, out);
    } else if (type == "updateDeleteMessages" && update.value("is_permanent", false)) {
        const std::int64_t chat = int64Of(update.value("chat_id", json()));
        std::vector<std::int64_t> ids;
        for (const json &id : update.value("message_ids", json::array()))
            ids.push_back(int64Of(id));
        for (const bool mentions : {false, true})
            if (const auto group = s.groups.find({chat, mentions}); group != s.groups.end())
                withdraw(
                    group->second,
                    [&ids](const Active &active) {
                        return std::find(ids.begin(), ids.end(), active.messageId) != ids.end();
                    },
                    out);
    }
}

} // namespace

void emulateNotifications(bool on)
{
    Notifications &s = state();
    const std::lock_guard lock(s.mutex);
    s.scopes.clear();
    s.chats.clear();
    s.scopeOf.clear();
    s.lastRead.clear();
    s.groups.clear();
    s.groupCountMax = 0;
    s.groupSizeMax = 10;
    s.nextNotificationId = 1;
    s.nextGroupId = 1;
    s.clock = 0;
    s.on = on;
}

void seeRequest(std::string_view request)
{
    Notifications &s = state();
    const std::lock_guard lock(s.mutex);
    if (!s.on)
        return;
    const json parsed = json::parse(request, nullptr, false);
    if (!parsed.is_object() || parsed.value("@type", "") != "setOption")
        return;
    const std::string name = parsed.value("name", "");
    const json value = parsed.value("value", json::object());
    if (value.value("@type", "") != "optionValueInteger")
        return;
    // TDLib's ranges: 0 to 25 groups, 1 to 25 notifications a group.
    const std::int64_t number = int64Of(value.value("value", json(0)));
    if (name == "notification_group_count_max" && number >= 0 && number <= 25)
        s.groupCountMax = number;
    else if (name == "notification_group_size_max" && number >= 1 && number <= 25)
        s.groupSizeMax = number;
}

std::vector<std::string> notificationsAfter(std::string_view update)
{
    Notifications &s = state();
    const std::lock_guard lock(s.mutex);
    std::vector<std::string> out;
    if (!s.on)
        return out;
    const json parsed = json::parse(update, nullptr, false);
    if (!parsed.is_object())
        return out;
    try {
        follow(s, parsed, out);
    } catch (const json::exception &) {
        // An update of another form than TDLib's (a test's malformed one): no notifications.
    } catch (const std::exception &) {
    }
    return out;
}

} // namespace fake_tdjson
