// SPDX-License-Identifier: GPL-3.0-or-later
#include "tdlib_objects.h"

#include <nlohmann/json.hpp>

#include <array>
#include <random>
#include <string_view>

namespace corvelle::bench {

namespace {

using Json = nlohmann::ordered_json;

// Goes into the "@client_id" of objects passed through finished(). newChatUpdate spells the same 1
// inside its literal text, so the two have to change together.
constexpr int kClientId = 1;
// The sender of outgoing messages. It lies above the range userId() draws from, so a drawn sender
// can't be mistaken for the own account, and it needs 64 bits.
constexpr std::int64_t kOwnUserId = 5550001234;

// Words for Generator::text. Some take several bytes per character, so byte counts and character
// counts differ. "the" stands here twice and is drawn twice as often. The array's size is fixed:
// with fewer words than 24, the rest would be empty strings.
const std::array<std::string_view, 24> kWords = {
    "the",
    "meeting",
    "tomorrow",
    "at",
    "ten",
    "Привет",
    "как",
    "дела",
    "photos",
    "from",
    "the",
    "trip",
    "are",
    "online",
    "🙂",
    "thanks",
    "release",
    "notes",
    "for",
    "version",
    "2.4",
    "see",
    "https://example.org/changelog",
    "deploy",
};

// Builds TDLib-shaped objects from one random engine, so a seed fixes the whole output for a given
// standard library. Small draws (numbers, text, blobs) feed nested objects (file, content,
// message, chat, user), and update() picks among them. Each draw advances the shared engine:
// adding, removing or reordering one changes what comes after it. The members of a braced list are
// evaluated from left to right, so the order in which JSON members are written is also the order
// of their draws.
class Generator {
public:
    explicit Generator(std::uint32_t seed)
        : _random(seed)
    {
    }

    // Both ends are included, so an index needs size - 1 as its upper end, and `low` must not
    // exceed `high`.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(_random); }
    // From 100,000,000 to 1,000,000,000. The sum is made in int before it widens, and still fits.
    // update() uses the same range for its chat ids.
    std::int64_t userId() { return 100000000 + between(0, 900000000); }
    // Seconds, up to 1,738,900,000: always ten digits, which the position orders built from it
    // rely on for their equal length.
    std::int64_t date() { return 1733900000 + between(0, 5000000); }

    // Gives at least `bytes` bytes and then stops at a word's end, so a multi-byte character is
    // never cut. With 4, "the" (3 bytes) is too short, and a separator and a second word follow.
    // The longest word has 29 bytes, so the result is at most `bytes` + 29 long. Zero gives an
    // empty string and draws nothing.
    std::string text(std::size_t bytes)
    {
        std::string out;
        while (out.size() < bytes) {
            // The separator goes in front of each word but the first, so the text neither starts
            // nor ends with one.
            if (!out.empty())
                out += chance(0.08) ? "\n" : " ";
            out += kWords[between(0, int(kWords.size()) - 1)];
        }
        return out;
    }

    /// Base64-looking characters, as in minithumbnails and file ids.
    std::string blob(std::size_t bytes)
    {
        // None of these characters is escaped in JSON, so a blob takes up exactly `bytes` bytes of
        // the finished text.
        static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out(bytes, 'A');
        for (auto &c : out)
            c = alphabet[between(0, int(alphabet.size()) - 1)];
        return out;
    }

    // The text is drawn first, because the number of entities follows from its real length, not
    // from the length asked for.
    Json formattedText(std::size_t bytes)
    {
        Json entities = Json::array();
        const std::string body = text(bytes);
        static constexpr std::array<const char *, 5> kinds = {"textEntityTypeBold", "textEntityTypeItalic",
                                                              "textEntityTypeUrl", "textEntityTypeCode",
                                                              "textEntityTypeMention"};
        // One entity for each full 120 bytes: 119 bytes give none, 250 give two.
        const int count = int(body.size() / 120);
        for (int i = 0; i < count; ++i) {
            entities.push_back(Json{{"@type", "textEntity"},
                                    {"offset", between(0, int(body.size()) / 2)},
                                    {"length", between(1, 20)},
                                    {"type", {{"@type", kinds[between(0, int(kinds.size()) - 1)]}}}});
        }
        return Json{{"@type", "formattedText"}, {"text", body}, {"entities", entities}};
    }

    // A file that is complete on the server and not yet downloaded: the local part has an empty
    // path and zero sizes, while the remote part's uploaded size equals the full one.
    Json file(std::size_t size)
    {
        return Json{{"@type", "file"},
                    {"id", between(1, 100000)},
                    {"size", size},
                    {"expected_size", size},
                    {"local",
                     {{"@type", "localFile"},
                      {"path", ""},
                      {"can_be_downloaded", true},
                      {"can_be_deleted", false},
                      {"is_downloading_active", false},
                      {"is_downloading_completed", false},
                      {"download_offset", 0},
                      {"downloaded_prefix_size", 0},
                      {"downloaded_size", 0}}},
                    {"remote",
                     {{"@type", "remoteFile"},
                      {"id", blob(72)},
                      {"unique_id", blob(16)},
                      {"is_uploading_active", false},
                      {"is_uploading_completed", true},
                      {"uploaded_size", size}}}};
    }

    // Four in five contents are plain text and the rest a photo with a caption. `textBytes` is the
    // least length of the text; a photo takes a quarter of it for its caption, so 400 asks for 100
    // there.
    Json content(std::size_t textBytes)
    {
        if (chance(0.8)) {
            return Json{
                {"@type", "messageText"}, {"text", formattedText(textBytes)}, {"link_preview_options", nullptr}};
        }
        Json sizes = Json::array();
        for (int i = 0; i < 3; ++i) {
            // Dimensions and file size grow with i: "s" is 320 x 240 with 20000 bytes, "m" 640 x
            // 480 with 40000, "x" 960 x 720 with 60000.
            sizes.push_back(Json{{"@type", "photoSize"},
                                 {"type", std::string(1, "smx"[i])},
                                 {"photo", file(20000 * (i + 1))},
                                 {"width", 320 * (i + 1)},
                                 {"height", 240 * (i + 1)},
                                 {"progressive_sizes", Json::array()}});
        }
        return Json{
            {"@type", "messagePhoto"},
            {"photo",
             {{"@type", "photo"},
              {"has_stickers", false},
              {"minithumbnail", {{"@type", "minithumbnail"}, {"width", 40}, {"height", 30}, {"data", blob(800)}}},
              {"sizes", sizes}}},
            {"caption", formattedText(textBytes / 4)},
            {"show_caption_above_media", false},
            {"has_spoiler", false},
            {"is_secret", false}};
    }

    // A message with the members TDLib sends, empty ones included, since they count towards the
    // size and the parsing work. historyMessage takes this object and replaces the members that
    // must fit a history.
    Json message(std::int64_t chatId, std::size_t textBytes)
    {
        // Drawn once, ahead of the object, because both "sender_id" and "is_outgoing" depend on it
        // and must agree.
        const bool outgoing = chance(0.3);
        // The id is widened before the shift: 2000000 << 20 is about 2.1 * 10^12, too large for an
        // int. The low 20 bits stay zero, as in historyMessageIdAt.
        return Json{{"@type", "message"},
                    {"id", std::int64_t(between(1, 2000000)) << 20},
                    {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", outgoing ? kOwnUserId : userId()}}},
                    {"chat_id", chatId},
                    {"is_outgoing", outgoing},
                    {"is_pinned", false},
                    {"is_from_offline", false},
                    {"can_be_saved", true},
                    {"has_timestamped_media", false},
                    {"is_channel_post", false},
                    {"is_topic_message", false},
                    {"contains_unread_mention", false},
                    {"date", date()},
                    {"edit_date", 0},
                    {"interaction_info", nullptr},
                    {"unread_reactions", Json::array()},
                    {"reply_to", nullptr},
                    {"message_thread_id", 0},
                    {"saved_messages_topic_id", 0},
                    {"self_destruct_in", 0.0},
                    {"auto_delete_in", 0.0},
                    {"via_bot_user_id", 0},
                    {"sender_business_bot_user_id", 0},
                    {"sender_boost_count", 0},
                    {"author_signature", ""},
                    {"media_album_id", "0"},
                    {"effect_id", "0"},
                    {"restriction_reason", ""},
                    {"content", content(textBytes)},
                    {"reply_markup", nullptr}};
    }

    // A private chat in the main list, whose user has the chat's own id. `textBytes` sizes only
    // the last message; the title has its own length of 4 bytes or more.
    Json chat(std::int64_t chatId, std::size_t textBytes)
    {
        // ordered_json keeps the order of insertion, so "@type" stays first and the permissions
        // follow in the order of the loop.
        Json permissions = {{"@type", "chatPermissions"}};
        for (const char *name :
             {"can_send_basic_messages", "can_send_audios", "can_send_documents", "can_send_photos", "can_send_videos",
              "can_send_video_notes", "can_send_voice_notes", "can_send_polls", "can_send_other_messages",
              "can_add_link_previews", "can_change_info", "can_invite_users", "can_pin_messages", "can_create_topics"})
            permissions[name] = true;
        // The position's "order" is a string, as TDLib writes 64-bit integers in JSON: ten digits
        // of a date and six zeros make 16 digits, which fit in an int64.
        return Json{
            {"@type", "chat"},
            {"id", chatId},
            {"type", {{"@type", "chatTypePrivate"}, {"user_id", chatId}}},
            {"title", text(std::size_t(between(4, 40)))},
            {"photo",
             {{"@type", "chatPhotoInfo"},
              {"small", file(12000)},
              {"big", file(48000)},
              {"minithumbnail", {{"@type", "minithumbnail"}, {"width", 40}, {"height", 40}, {"data", blob(600)}}},
              {"has_animation", false},
              {"is_personal", false}}},
            {"accent_color_id", between(0, 6)},
            {"background_custom_emoji_id", "0"},
            {"profile_accent_color_id", -1},
            {"profile_background_custom_emoji_id", "0"},
            {"permissions", permissions},
            {"last_message", message(chatId, textBytes)},
            {"positions",
             Json::array({{{"@type", "chatPosition"},
                           {"list", {{"@type", "chatListMain"}}},
                           {"order", std::to_string(date()) + "000000"},
                           {"is_pinned", false},
                           {"source", nullptr}}})},
            {"chat_lists", Json::array({{{"@type", "chatListMain"}}})},
            {"message_sender_id", nullptr},
            {"block_list", nullptr},
            {"has_protected_content", false},
            {"is_translatable", false},
            {"is_marked_as_unread", false},
            {"view_as_topics", false},
            {"has_scheduled_messages", false},
            {"can_be_deleted_only_for_self", true},
            {"can_be_deleted_for_all_users", true},
            {"can_be_reported", false},
            {"default_disable_notification", false},
            {"unread_count", chance(0.4) ? between(1, 300) : 0},
            {"last_read_inbox_message_id", std::int64_t(between(1, 2000000)) << 20},
            {"last_read_outbox_message_id", std::int64_t(between(1, 2000000)) << 20},
            {"unread_mention_count", 0},
            {"unread_reaction_count", 0},
            {"notification_settings",
             {{"@type", "chatNotificationSettings"},
              {"use_default_mute_for", true},
              {"mute_for", 0},
              {"use_default_sound", true},
              {"sound_id", "0"},
              {"use_default_show_preview", true},
              {"show_preview", false},
              {"use_default_mute_stories", true},
              {"mute_stories", false},
              {"use_default_story_sound", true},
              {"story_sound_id", "0"},
              {"use_default_show_story_sender", true},
              {"show_story_sender", false},
              {"use_default_disable_pinned_message_notifications", true},
              {"disable_pinned_message_notifications", false},
              {"use_default_disable_mention_notifications", true},
              {"disable_mention_notifications", false}}},
            {"available_reactions", {{"@type", "chatAvailableReactionsAll"}, {"max_reaction_count", 11}}},
            {"message_auto_delete_time", 0},
            {"emoji_status", nullptr},
            {"background", nullptr},
            {"theme_name", ""},
            {"action_bar", nullptr},
            {"business_bot_manage_bar", nullptr},
            {"video_chat",
             {{"@type", "videoChat"},
              {"group_call_id", 0},
              {"has_participants", false},
              {"default_participant_id", nullptr}}},
            {"pending_join_requests", nullptr},
            {"reply_markup_message_id", 0},
            {"draft_message", nullptr},
            {"client_data", ""}};
    }

    // The last name may be asked for with length 0, which text() answers with an empty string, so
    // some users have only a first name.
    Json user(std::int64_t id)
    {
        return Json{
            {"@type", "user"},
            {"id", id},
            {"first_name", text(std::size_t(between(3, 12)))},
            {"last_name", text(std::size_t(between(0, 12)))},
            {"usernames",
             {{"@type", "usernames"},
              {"active_usernames", Json::array({blob(10)})},
              {"disabled_usernames", Json::array()},
              {"editable_username", blob(10)}}},
            {"phone_number", ""},
            {"status", {{"@type", "userStatusRecently"}, {"by_my_privacy_settings", false}}},
            {"profile_photo",
             {{"@type", "profilePhoto"},
              {"id", std::to_string(userId()) + "123"},
              {"small", file(9000)},
              {"big", file(30000)},
              {"minithumbnail", {{"@type", "minithumbnail"}, {"width", 40}, {"height", 40}, {"data", blob(500)}}},
              {"has_animation", false},
              {"is_personal", false}}},
            {"accent_color_id", between(0, 6)},
            {"background_custom_emoji_id", "0"},
            {"profile_accent_color_id", -1},
            {"profile_background_custom_emoji_id", "0"},
            {"emoji_status", nullptr},
            {"is_contact", chance(0.5)},
            {"is_mutual_contact", false},
            {"is_close_friend", false},
            {"is_verified", false},
            {"is_premium", chance(0.1)},
            {"is_support", false},
            {"restriction_reason", ""},
            {"is_scam", false},
            {"is_fake", false},
            {"has_active_stories", false},
            {"has_unread_active_stories", false},
            {"restricts_new_chats", false},
            {"have_access", true},
            {"type", {{"@type", "userTypeRegular"}}},
            {"language_code", "en"},
            {"added_to_attachment_menu", false}};
    }

    /// One update; its kind, and with it its size, drawn from the mix of a busy account.
    Json update()
    {
        // Drawn before the kind is known and for every kind, even for "updateUser", which does not
        // use it.
        const std::int64_t chatId = userId();
        // The limits below are cumulative, so a kind's share is its limit minus the one before:
        // "updateNewMessage" takes 40 to 64, which is 25 in 100. What reaches the end, 94 to 99,
        // is the long posts. Changing one limit also changes the share of the next kind.
        const int roll = between(0, 99);
        // "mute_for" is either 0 or the largest 32-bit integer, with equal chance.
        if (roll < 12)
            return Json{{"@type", "updateChatNotificationSettings"},
                        {"chat_id", chatId},
                        {"notification_settings",
                         {{"@type", "chatNotificationSettings"},
                          {"use_default_mute_for", false},
                          {"mute_for", between(0, 1) ? 0 : 2147483647},
                          {"use_default_sound", true},
                          {"sound_id", "0"},
                          {"use_default_show_preview", true},
                          {"show_preview", false},
                          {"use_default_disable_pinned_message_notifications", true},
                          {"disable_pinned_message_notifications", false},
                          {"use_default_disable_mention_notifications", true},
                          {"disable_mention_notifications", false}}}};
        if (roll < 24)
            return Json{{"@type", "updateChatPosition"},
                        {"chat_id", chatId},
                        {"position",
                         {{"@type", "chatPosition"},
                          {"list", {{"@type", "chatListFolder"}, {"chat_folder_id", between(2, 12)}}},
                          {"order", std::to_string(date()) + "000000"},
                          {"is_pinned", false},
                          {"source", nullptr}}}};
        if (roll < 34)
            return Json{{"@type", "updateMessageInteractionInfo"},
                        {"chat_id", chatId},
                        {"message_id", std::int64_t(between(1, 2000000)) << 20},
                        {"interaction_info",
                         {{"@type", "messageInteractionInfo"},
                          {"view_count", between(0, 100000)},
                          {"forward_count", between(0, 500)},
                          {"reply_info", nullptr},
                          {"reactions",
                           {{"@type", "messageReactions"},
                            {"reactions",
                             Json::array({{{"@type", "messageReaction"},
                                           {"type", {{"@type", "reactionTypeEmoji"}, {"emoji", "👍"}}},
                                           {"total_count", between(1, 90)},
                                           {"is_chosen", false},
                                           {"used_sender_id", nullptr},
                                           {"recent_sender_ids", Json::array()}}})},
                            {"are_tags", false}}}}}};
        if (roll < 40)
            return Json{{"@type", "updateChatAction"},
                        {"chat_id", chatId},
                        {"message_thread_id", 0},
                        {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", userId()}}},
                        {"action", {{"@type", "chatActionUploadingPhoto"}, {"progress", between(0, 100)}}}};
        if (roll < 65)
            return Json{{"@type", "updateNewMessage"}, {"message", message(chatId, std::size_t(between(10, 400)))}};
        // Carries a whole message together with the chat's new position, so it is about as large
        // as a new message.
        if (roll < 78)
            return Json{{"@type", "updateChatLastMessage"},
                        {"chat_id", chatId},
                        {"last_message", message(chatId, std::size_t(between(10, 400)))},
                        {"positions",
                         Json::array({{{"@type", "chatPosition"},
                                       {"list", {{"@type", "chatListMain"}}},
                                       {"order", std::to_string(date()) + "000000"},
                                       {"is_pinned", false},
                                       {"source", nullptr}}})}};
        if (roll < 86)
            return Json{{"@type", "updateUser"}, {"user", user(userId())}};
        // Among the largest kinds whatever the text's length: the chat brings two files, a
        // 600-character thumbnail and a complete last message.
        if (roll < 94)
            return Json{{"@type", "updateNewChat"}, {"chat", chat(chatId, std::size_t(between(10, 300)))}};
        // Long posts in channels: the largest objects of an ordinary day.
        return Json{{"@type", "updateNewMessage"},
                    {"message", message(-1000000000000 - chatId, std::size_t(between(3000, 10000)))}};
    }

private:
    std::mt19937 _random;
};

/// The length of UTF-8 text in UTF-16 code units, as TDLib counts entity offsets.
int utf16Length(std::string_view text)
{
    int units = 0;
    // The bytes must be unsigned: as a signed char, a lead byte would be negative and never reach
    // 0xF0.
    for (const unsigned char c : text) {
        // Continuation bytes (10xxxxxx) add nothing. A lead byte from 0xF0 starts a four-byte
        // character, which takes a surrogate pair in UTF-16. So "Привет", 12 bytes, counts 6, and
        // "🙂", 4 bytes, counts 2. The text must be valid UTF-8.
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

/// A history message's formatted text: words of a mixed length, some of them formatted or links.
Json historyText(Generator &generator)
{
    // No links among these words: the loop below makes links itself, so that each one gets its
    // entity.
    static constexpr std::array<std::string_view, 30> words = {
        "the",  "meeting", "tomorrow", "at",   "ten",    "Привет",  "как",   "дела",  "photos",  "from",
        "trip", "are",     "online",   "🙂", "thanks", "release", "notes", "for",   "version", "2.4",
        "see",  "deploy",  "🎉",        "we",   "should", "check",   "build", "later", "ok",      "👍",
    };
    // Most messages are a line or two; some are paragraphs, a few are long posts.
    const int roll = generator.between(0, 99);
    // In 100 messages about 45 have 1 to 10 words, 35 have 10 to 45, 16 have 45 to 160 and 4 have
    // 160 to 500.
    const int wordCount = roll < 45 ? generator.between(1, 10)
        : roll < 80                 ? generator.between(10, 45)
        : roll < 96                 ? generator.between(45, 160)
                                    : generator.between(160, 500);
    std::string text;
    Json entities = Json::array();
    // The length of `text` so far in UTF-16 units. Text must be appended only through `add`, or
    // later entities would point to the wrong place.
    int offset = 0;
    // Appends a word and returns where it starts, after the separator. With "Привет" already
    // there, `offset` is 6; adding "ten" after a space returns 7 and leaves `offset` at 10,
    // although the text then has 16 bytes.
    const auto add = [&](std::string_view word, const char *separator) {
        if (!text.empty()) {
            text += separator;
            offset += utf16Length(separator);
        }
        const int start = offset;
        text += word;
        offset += utf16Length(word);
        return start;
    };
    // Callers pass `offset - start` as the length right after adding the words, so an entity
    // covers exactly what was added. As `offset` only grows, entities come sorted and do not
    // overlap.
    const auto entity = [&](int start, int length, Json type) {
        entities.push_back(
            Json{{"@type", "textEntity"}, {"offset", start}, {"length", length}, {"type", std::move(type)}});
    };
    for (int i = 0; i < wordCount; ++i) {
        const char *separator = generator.chance(0.05) ? "\n" : " ";
        // Of 100 draws 4 give a link, 2 a mention, 1 a hashtag, 9 a formatted run and 84 a plain
        // word.
        const int kind = generator.between(0, 99);
        if (kind < 4) {
            const int start = add("https://example.org/notes/" + std::to_string(generator.between(1, 9999)), separator);
            entity(start, offset - start, Json{{"@type", "textEntityTypeUrl"}});
        } else if (kind < 6) {
            const int start = add("@anna_k", separator);
            entity(start, offset - start, Json{{"@type", "textEntityTypeMention"}});
        } else if (kind < 7) {
            const int start = add("#release", separator);
            entity(start, offset - start, Json{{"@type", "textEntityTypeHashtag"}});
        } else if (kind < 16) {
            // A run of one to three words in bold, italic, inline code or behind a link.
            int start = add(words[std::size_t(generator.between(0, int(words.size()) - 1))], separator);
            // Each extra word also advances `i`, so a run counts against `wordCount` and cannot
            // exceed it: with 10 words and i at 8, one extra word is added and the run ends. The
            // words are joined by spaces only, so a run has no line break.
            for (int extra = generator.between(0, 2); extra > 0 && i + 1 < wordCount; --extra, ++i)
                add(words[std::size_t(generator.between(0, int(words.size()) - 1))], " ");
            static constexpr std::array<const char *, 4> styles = {"textEntityTypeBold", "textEntityTypeItalic",
                                                                   "textEntityTypeCode", "textEntityTypeTextUrl"};
            // Compared below as a string_view, since comparing the bare pointers would not compare
            // the text. Only the text link needs a "url" member, because its visible words are not
            // the address.
            const char *style = styles[std::size_t(generator.between(0, int(styles.size()) - 1))];
            Json type{{"@type", style}};
            if (std::string_view(style) == "textEntityTypeTextUrl")
                type["url"] = "https://example.org/page";
            entity(start, offset - start, std::move(type));
        } else {
            add(words[std::size_t(generator.between(0, int(words.size()) - 1))], separator);
        }
    }
    // Now and then a code block closes the message.
    if (generator.chance(0.04)) {
        // Comes on top of `wordCount`. There is at least one word before it, so the newline is
        // really added and the block starts on a line of its own.
        const int start = add("for (int i = 0; i < n; ++i)\n    total += values[i];", "\n");
        entity(start, offset - start, Json{{"@type", "textEntityTypePre"}});
    }
    return Json{{"@type", "formattedText"}, {"text", text}, {"entities", entities}};
}

// Serializes an object and adds "@client_id" as its last member by replacing the closing brace:
// {"@type":"ok"} becomes {"@type":"ok","@client_id":1}. The object must have at least one member,
// or the added comma would follow the opening brace directly.
std::string finished(const Json &object)
{
    std::string text = object.dump();
    text.pop_back();
    text += ",\"@client_id\":" + std::to_string(kClientId) + "}";
    return text;
}

} // namespace

// One generator runs through all updates, so for the same seed a smaller `count` gives the
// beginning of a larger one's result. An update refers to chats and users drawn at random, not to
// those that earlier updates introduced.
std::vector<std::string> realisticUpdates(std::size_t count, std::uint32_t seed)
{
    Generator generator(seed);
    std::vector<std::string> updates;
    updates.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        updates.push_back(finished(generator.update()));
    return updates;
}

// Distinct ids at a fixed distance: index 0 gives 700000000, index 2 gives 700015838. The index is
// widened before the multiplication.
std::int64_t chatIdAt(std::size_t index)
{
    return 700000000 + std::int64_t(index) * 7919;
}

// chatAnswerBody leaves the chat's object open, so the first brace added here closes the chat and
// the last one the update. The result depends on the id alone.
std::string newChatUpdate(std::int64_t chatId)
{
    return "{\"@type\":\"updateNewChat\",\"chat\":" + chatAnswerBody(chatId) + "},\"@client_id\":1}";
}

// Index 0 gives 1048576 and index 1 gives 2097152. The + 1 keeps 0 free, which "getChatHistory"
// reads as "from the newest". bench_tdjson.cpp turns ids back into indexes by shifting, so this
// formula must not change without it.
std::int64_t historyMessageIdAt(std::size_t index)
{
    return std::int64_t(index + 1) << 20;
}

namespace {

/// Messages of a history come a few minutes to a few hours apart, starting some months ago.
constexpr std::int64_t kHistoryStart = 1720000000;

// Messages are an even 1500 seconds (25 minutes) apart, so index 2 comes 3000 seconds after the
// start. Dates rise with the index just as ids do.
std::int64_t historyDateAt(std::size_t index)
{
    return kHistoryStart + std::int64_t(index) * 1500;
}

} // namespace

// Any message can be built on its own, without those before it, and comes out the same each time.
// Only the id, the sender and the date are tied to the arguments directly; the rest follows from
// the seed, which `chatId` does not enter. It has no "@client_id", because it is placed inside
// other objects.
std::string historyMessage(std::int64_t chatId, std::size_t index)
{
    // Multiplying by a large odd number spreads neighbouring indexes over the 32-bit range, and
    // indexes below 2^32 keep distinct seeds. Index 0 gives 17.
    Generator generator(static_cast<std::uint32_t>(index * 2654435761u + 17));
    // Asks for no text, since the content is replaced below. The other members are kept as drawn.
    Json message = generator.message(chatId, 0);
    // Replaces the direction that message() drew, so sender and flag are both set again. An
    // incoming message comes from `chatId`, as the other side of a private chat has the chat's id.
    const bool outgoing = generator.chance(0.33);
    message["id"] = historyMessageIdAt(index);
    message["sender_id"] = Json{{"@type", "messageSenderUser"}, {"user_id", outgoing ? kOwnUserId : chatId}};
    message["is_outgoing"] = outgoing;
    message["date"] = historyDateAt(index);
    message["content"] =
        Json{{"@type", "messageText"}, {"text", historyText(generator)}, {"link_preview_options", nullptr}};
    return message.dump();
}

// The chat of newChatUpdate, changed to fit a history of `historyLength` messages that has been
// read to its end. It has to agree with what bench_tdjson_set_history serves for the same chat and
// length.
std::string readChatUpdate(std::int64_t chatId, std::size_t historyLength)
{
    // The body comes without its closing brace, which is added before parsing.
    Json chat = Json::parse(chatAnswerBody(chatId) + "}");
    // The id of the newest message: for a length of 3 it is 3 << 20, or 3145728. An empty history
    // gives 0 here and a null last message below, and avoids historyLength - 1 wrapping around.
    const std::int64_t last = historyLength ? historyMessageIdAt(historyLength - 1) : 0;
    chat["last_message"] = historyLength ? Json::parse(historyMessage(chatId, historyLength - 1)) : Json(nullptr);
    chat["last_read_inbox_message_id"] = last;
    chat["last_read_outbox_message_id"] = last;
    chat["unread_count"] = 0;
    return finished(Json{{"@type", "updateNewChat"}, {"chat", chat}});
}

// Updates for chats the receiver already knows: about half are new last messages, three in ten
// read marks and the rest titles. `chatIds` must not be empty. The result has `count` updates, but
// at least one, since the closing title is always added.
std::vector<std::string> chatListStorm(const std::vector<std::int64_t> &chatIds, std::size_t count,
                                       std::int64_t firstOrder, const std::string &lastTitle, std::uint32_t seed)
{
    Generator generator(seed);
    std::vector<std::string> updates;
    updates.reserve(count);
    std::int64_t order = firstOrder;
    // The chat that got the highest order so far. Until a last message is drawn, it is the first
    // of the given chats.
    std::int64_t top = chatIds.front();
    const auto anyChat = [&] { return chatIds[std::size_t(generator.between(0, int(chatIds.size()) - 1))]; };
    // Leaves room for the closing update. Written with + 1 on the left because count - 1 would
    // wrap around for 0.
    while (updates.size() + 1 < count) {
        const std::int64_t chatId = anyChat();
        const int roll = generator.between(0, 99);
        // Each last message takes the next order, so its chat goes above those moved earlier in
        // the storm. To pass the other chats too, `firstOrder` must be above their orders.
        if (roll < 50) {
            top = chatId;
            updates.push_back(
                finished(Json{{"@type", "updateChatLastMessage"},
                              {"chat_id", chatId},
                              {"last_message", generator.message(chatId, std::size_t(generator.between(10, 400)))},
                              {"positions",
                               Json::array({{{"@type", "chatPosition"},
                                             {"list", {{"@type", "chatListMain"}}},
                                             {"order", std::to_string(order++)},
                                             {"is_pinned", false},
                                             {"source", nullptr}}})}}));
        } else if (roll < 80) {
            updates.push_back(
                finished(Json{{"@type", "updateChatReadInbox"},
                              {"chat_id", chatId},
                              {"last_read_inbox_message_id", std::int64_t(generator.between(1, 2000000)) << 20},
                              {"unread_count", generator.between(0, 300)}}));
        } else {
            updates.push_back(finished(Json{{"@type", "updateChatTitle"},
                                            {"chat_id", chatId},
                                            {"title", generator.text(std::size_t(generator.between(4, 40)))}}));
        }
    }
    // Names the chat that was moved last. Being the final update, the title cannot be overwritten
    // by a random one, and when it arrives in order, all the others have come before it.
    updates.push_back(finished(Json{{"@type", "updateChatTitle"}, {"chat_id", top}, {"title", lastTitle}}));
    return updates;
}

// A chat's JSON without its closing brace, so that the caller can close it or add members first.
// newChatUpdate and readChatUpdate both build on it and therefore describe the same chat for the
// same id.
std::string chatAnswerBody(std::int64_t chatId)
{
    // The seed is the low 32 bits of the id, so a chat looks the same whenever it is built, in
    // whatever order chats are asked for.
    Generator generator{static_cast<std::uint32_t>(chatId)};
    std::string text = generator.chat(chatId, std::size_t(generator.between(10, 300))).dump();
    text.pop_back();
    return text;
}

} // namespace corvelle::bench
