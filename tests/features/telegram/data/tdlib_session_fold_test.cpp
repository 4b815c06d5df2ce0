// SPDX-License-Identifier: GPL-3.0-or-later
// TDLib's updates in, the session out: the decoder and the fold together, as the bridge runs
// them on every update that answers no request.
#include "features/telegram/data/tdlib_session_decode.h"
#include "features/telegram/domain/session_state.h"

#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

Json list(const char *type, int folder = 0)
{
    Json json = {{"@type", type}};
    if (folder)
        json["chat_folder_id"] = folder;
    return json;
}

Json position(std::int64_t order, Json in = list("chatListMain"), bool pinned = false)
{
    return {
        {"@type", "chatPosition"}, {"list", std::move(in)}, {"order", std::to_string(order)}, {"is_pinned", pinned}};
}

Json newChat(std::int64_t id, Json positions = Json::array())
{
    return {{"@type", "updateNewChat"},
            {"chat",
             {{"@type", "chat"},
              {"id", id},
              {"title", "Chat " + std::to_string(id)},
              {"positions", std::move(positions)}}}};
}

Json textMessage(std::int64_t chatId, std::int64_t id, const char *text)
{
    return {{"@type", "message"},
            {"id", id},
            {"chat_id", chatId},
            {"sender_id", {{"@type", "messageSenderUser"}, {"user_id", 7}}},
            {"date", 1700000000},
            {"content", {{"@type", "messageText"}, {"text", {{"@type", "formattedText"}, {"text", text}}}}}};
}

Json lastMessage(std::int64_t chatId, Json positions, Json message = nullptr)
{
    return {{"@type", "updateChatLastMessage"},
            {"chat_id", chatId},
            {"last_message", std::move(message)},
            {"positions", std::move(positions)}};
}

Json chatPosition(std::int64_t chatId, Json position)
{
    return {{"@type", "updateChatPosition"}, {"chat_id", chatId}, {"position", std::move(position)}};
}

/// Decodes and folds the updates in order; the changes of all of them, in order.
std::vector<SessionChange> fold(SessionState &state, const std::vector<Json> &updates)
{
    std::vector<SessionChange> changes;
    for (const Json &update : updates)
        if (auto event = decodeSessionEvent(JsonObject(update)))
            applySessionEvent(state, std::move(*event), changes);
    return changes;
}

std::vector<ChatId> idsIn(const SessionState &state, ChatListRef ref = ChatListRef::main())
{
    std::vector<ChatId> ids;
    for (const auto &entry : state.list(ref).entries())
        ids.push_back(entry.chatId);
    return ids;
}

TEST(SessionFold, KeepsEachListSortedByOrderThenIdAsTheUpdatesCome)
{
    const std::int64_t big = 9221294780217032704; // beyond a double's exact integers
    const struct {
        const char *name;
        std::vector<Json> updates;
        std::vector<ChatId> main;
        std::vector<ChatId> archive;
    } cases[] = {
        {"new chats with their positions",
         {newChat(1, {position(10)}), newChat(2, {position(30)}), newChat(3, {position(20)})},
         {2, 3, 1},
         {}},
        {"ties broken by chat id, the larger first",
         {newChat(1, {position(10)}), newChat(3, {position(10)}), newChat(2, {position(10)})},
         {3, 2, 1},
         {}},
        {"64-bit orders as TDLib writes them",
         {newChat(1, {position(big)}), newChat(2, {position(big - 1)}), newChat(3, {position(big + 1 - 1)})},
         {3, 1, 2},
         {}},
        {"an order of 0 takes a chat out",
         {newChat(1, {position(10)}), newChat(2, {position(20)}), chatPosition(2, position(0))},
         {1},
         {}},
        {"a chat known before its position",
         {newChat(1), newChat(2, {position(5)}), chatPosition(1, position(7))},
         {1, 2},
         {}},
        {"a position that arrives with the last message",
         {newChat(1, {position(10)}), newChat(2), lastMessage(2, {position(11)}, textMessage(2, 5, "hi"))},
         {2, 1},
         {}},
        {"a last message's positions replace all the chat's",
         {newChat(1, {position(10), position(3, list("chatListArchive"))}), lastMessage(1, {position(12)})},
         {1},
         {}},
        {"a draft's positions move the chat",
         {newChat(1, {position(10)}),
          newChat(2, {position(20)}),
          {{"@type", "updateChatDraftMessage"},
           {"chat_id", 1},
           {"draft_message", nullptr},
           {"positions", {position(25)}}}},
         {1, 2},
         {}},
        {"one list's position leaves the others",
         {newChat(1, {position(10)}), chatPosition(1, position(4, list("chatListArchive")))},
         {1},
         {1}},
        {"archive and folders are lists of their own",
         {newChat(1, {position(5, list("chatListArchive"))}), newChat(2, {position(6, list("chatListFolder", 3))})},
         {},
         {1}},
        {"updates about an unknown chat are dropped",
         {chatPosition(9, position(10)), lastMessage(9, {position(10)})},
         {},
         {}},
        {"a position in a list this program does not know is ignored",
         {newChat(1, {position(10, list("chatListSomethingNew"))})},
         {},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SessionState state;
        fold(state, c.updates);
        EXPECT_THAT(idsIn(state), ::testing::ElementsAreArray(c.main));
        EXPECT_THAT(idsIn(state, ChatListRef::archive()), ::testing::ElementsAreArray(c.archive));
    }
}

TEST(SessionFold, AMoveComesBeforeTheChangeOfTheChatsMembers)
{
    SessionState state;
    fold(state, {newChat(1, {position(10)}), newChat(2, {position(20)}), newChat(3, {position(30)})});
    const auto changes = fold(state, {lastMessage(1, {position(40)}, textMessage(1, 5, "hi"))});
    EXPECT_THAT(changes,
                ::testing::ElementsAre(SessionChange(session_change::ChatMoved{ChatListRef::main(), 1, 2, 0}),
                                       SessionChange(session_change::ChatChanged{1, ChatPositionsField}),
                                       SessionChange(session_change::ChatChanged{1, ChatLastMessageField})));
    EXPECT_EQ(state.chat(1)->lastMessage->content.text, "hi");
    EXPECT_EQ(state.chat(1)->lastMessage->sender, (MessageSender{MessageSender::Kind::User, 7}));

    // Into the list, and out of it.
    EXPECT_THAT(fold(state, {chatPosition(2, position(0))}),
                ::testing::Contains(SessionChange(session_change::ChatMoved{ChatListRef::main(), 2, 2, -1})));
    EXPECT_THAT(fold(state, {chatPosition(2, position(35))}),
                ::testing::Contains(SessionChange(session_change::ChatMoved{ChatListRef::main(), 2, -1, 1})));
    // The same order again moves nothing; a new pin mark is still a change of the chat.
    EXPECT_THAT(fold(state, {chatPosition(2, position(35))}), ::testing::IsEmpty());
    EXPECT_THAT(fold(state, {chatPosition(2, position(35, list("chatListMain"), true))}),
                ::testing::ElementsAre(SessionChange(session_change::ChatChanged{2, ChatPositionsField})));
}

TEST(SessionFold, ReadsTheMembersOfAChatRow)
{
    SessionState state;
    fold(state,
         {{{"@type", "updateNewChat"},
           {"chat",
            {{"@type", "chat"},
             {"id", -1001},
             {"type", {{"@type", "chatTypeSupergroup"}, {"supergroup_id", 1001}, {"is_channel", true}}},
             {"title", "News"},
             {"photo",
              {{"@type", "chatPhotoInfo"},
               {"small", {{"@type", "file"}, {"id", 31}}},
               {"minithumbnail", {{"@type", "minithumbnail"}, {"width", 2}, {"height", 1}, {"data", "/9j/"}}}}},
             {"positions", {position(10)}},
             {"unread_count", 4},
             {"notification_settings",
              {{"@type", "chatNotificationSettings"}, {"use_default_mute_for", true}, {"mute_for", 0}}}}}},
          {{"@type", "updateChatReadInbox"},
           {"chat_id", -1001},
           {"last_read_inbox_message_id", 77},
           {"unread_count", 2}},
          {{"@type", "updateChatReadOutbox"}, {"chat_id", -1001}, {"last_read_outbox_message_id", 70}},
          {{"@type", "updateChatUnreadMentionCount"}, {"chat_id", -1001}, {"unread_mention_count", 1}},
          {{"@type", "updateChatIsMarkedAsUnread"}, {"chat_id", -1001}, {"is_marked_as_unread", true}},
          {{"@type", "updateChatTitle"}, {"chat_id", -1001}, {"title", "World news"}},
          {{"@type", "updateChatDraftMessage"},
           {"chat_id", -1001},
           {"draft_message",
            {{"@type", "draftMessage"},
             {"date", 1700000100},
             {"content",
              {{"@type", "draftMessageContentText"}, {"text", {{"@type", "formattedText"}, {"text", "Later"}}}}}}},
           {"positions", {position(10, list("chatListMain"), true)}}},
          {{"@type", "updateUser"},
           {"user", {{"@type", "user"}, {"id", 7}, {"first_name", "Ann"}, {"last_name", "Lee"}}}},
          {{"@type", "updateFile"},
           {"file",
            {{"@type", "file"},
             {"id", 31},
             {"size", 900},
             {"local", {{"@type", "localFile"}, {"path", "/tmp/p.jpg"}, {"is_downloading_completed", true}}}}}}});
    const TelegramChatInfo *chat = state.chat(-1001);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->kind, ChatKind::Channel);
    EXPECT_EQ(chat->title, "World news");
    ASSERT_TRUE(chat->photo.has_value());
    EXPECT_EQ(chat->photo->smallFileId, 31);
    ASSERT_TRUE(chat->photo->minithumbnail.has_value());
    EXPECT_EQ(chat->photo->minithumbnail->jpeg, std::string("\xff\xd8\xff", 3)) << "base64 decoded";
    EXPECT_EQ(chat->unreadCount, 2);
    EXPECT_EQ(chat->lastReadInboxMessageId, 77);
    EXPECT_EQ(chat->lastReadOutboxMessageId, 70);
    EXPECT_EQ(chat->unreadMentionCount, 1);
    EXPECT_TRUE(chat->isMarkedAsUnread);
    ASSERT_TRUE(chat->draft.has_value());
    EXPECT_EQ(chat->draft->text, "Later");
    EXPECT_TRUE(chat->positionIn(ChatListRef::main())->isPinned);
    EXPECT_EQ(state.user(7)->lastName, "Lee");
    EXPECT_EQ(state.file(31)->localPath, "/tmp/p.jpg");
    EXPECT_TRUE(state.file(31)->isDownloadingCompleted);
}

TEST(SessionFold, AMentionReadHereOrElsewhereSetsTheChatsCountOfUnreadMentions)
{
    // TDLib 1.8.67 sends "updateMessageMentionRead" for a mention that it had handed over, in
    // place of "updateChatUnreadMentionCount".
    const auto mentionRead = [](Json chatId, Json messageId, Json count) {
        return Json{{"@type", "updateMessageMentionRead"},
                    {"chat_id", std::move(chatId)},
                    {"message_id", std::move(messageId)},
                    {"unread_mention_count", std::move(count)}};
    };
    const SessionChange countChanged = session_change::ChatChanged{-1001, ChatUnreadMentionCountField};
    const struct {
        const char *what;
        Json update;
        std::int32_t count;
        std::vector<SessionChange> changes;
    } cases[] = {
        {"one of two read", mentionRead(-1001, 5 << 20, 1), 1, {countChanged}},
        {"the last read", mentionRead(-1001, 6 << 20, 0), 0, {countChanged}},
        {"a chat TDLib never introduced", mentionRead(-2002, 5 << 20, 0), 2, {}},
        {"no count", Json{{"@type", "updateMessageMentionRead"}, {"chat_id", -1001}, {"message_id", 1}}, 2, {}},
        {"a count that is no number", mentionRead(-1001, 1, "none"), 2, {}},
        {"a negative count", mentionRead(-1001, 1, -1), 2, {}},
        {"no chat", Json{{"@type", "updateMessageMentionRead"}, {"unread_mention_count", 0}}, 2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SessionState state;
        fold(state,
             {newChat(-1001, {position(10)}),
              {{"@type", "updateChatUnreadMentionCount"}, {"chat_id", -1001}, {"unread_mention_count", 2}}});
        const auto changes = fold(state, {c.update});
        EXPECT_EQ(state.chat(-1001)->unreadMentionCount, c.count);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST(SessionFold, AChatIsMutedByItsOwnSettingsOrByItsKindsDefaults)
{
    const auto settings = [](bool useDefault, int muteFor) {
        return Json{{"@type", "chatNotificationSettings"}, {"use_default_mute_for", useDefault}, {"mute_for", muteFor}};
    };
    const auto scope = [](const char *type, int muteFor) {
        return Json{{"@type", "updateScopeNotificationSettings"},
                    {"scope", {{"@type", type}}},
                    {"notification_settings", {{"@type", "scopeNotificationSettings"}, {"mute_for", muteFor}}}};
    };
    const auto chat = [&](const char *type, Json notifications) {
        return Json{{"@type", "updateNewChat"},
                    {"chat",
                     {{"@type", "chat"},
                      {"id", 1},
                      {"type", {{"@type", type}}},
                      {"notification_settings", std::move(notifications)}}}};
    };
    const struct {
        const char *name;
        std::vector<Json> updates;
        bool muted;
    } cases[] = {
        {"its own mute time", {chat("chatTypePrivate", settings(false, 3600))}, true},
        {"its own settings, not muted, under muted defaults",
         {scope("notificationSettingsScopePrivateChats", 3600), chat("chatTypePrivate", settings(false, 0))},
         false},
        {"the defaults of private chats",
         {scope("notificationSettingsScopePrivateChats", 3600), chat("chatTypePrivate", settings(true, 0))},
         true},
        {"a group follows the groups' defaults",
         {scope("notificationSettingsScopePrivateChats", 3600), chat("chatTypeBasicGroup", settings(true, 0))},
         false},
        {"the groups' defaults change later",
         {chat("chatTypeBasicGroup", settings(true, 0)), scope("notificationSettingsScopeGroupChats", 60)},
         true},
        {"settings changed later",
         {chat("chatTypePrivate", settings(true, 0)),
          {{"@type", "updateChatNotificationSettings"},
           {"chat_id", 1},
           {"notification_settings", settings(false, 99)}}},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SessionState state;
        fold(state, c.updates);
        ASSERT_NE(state.chat(1), nullptr);
        EXPECT_EQ(state.isMuted(*state.chat(1)), c.muted);
    }
}

TEST(SessionFold, MalformedUpdatesAreReadLenientlyOrDropped)
{
    const std::vector<Json> updates = {
        {{"@type", "updateNewChat"}},                                             // no chat
        {{"@type", "updateNewChat"}, {"chat", {{"@type", "chat"}, {"id", "x"}}}}, // an id that is no number
        {{"@type", "updateChatPosition"}, {"chat_id", 1}, {"position", 5}},
        {{"@type", "updateChatLastMessage"},
         {"chat_id", 1},
         {"positions", "no list"},
         {"last_message", {{"id", true}}}},
        {{"@type", "updateChatTitle"}, {"chat_id", 1}, {"title", 42}},
        {{"@type", "updateFile"}, {"file", {{"id", -3}}}},
        {{"@type", "updateUser"}, {"user", nullptr}},
        {{"@type", 17}},
    };
    SessionState state;
    fold(state, {newChat(1, {position(10)})});
    EXPECT_NO_THROW(fold(state, updates));
    ASSERT_NE(state.chat(1), nullptr);
    EXPECT_EQ(state.chat(1)->title, "") << "a title of the wrong type reads as empty";
    EXPECT_THAT(idsIn(state), ::testing::ElementsAre(1)) << "an update whose positions are no list is dropped whole";
    EXPECT_EQ(state.chats.size(), 1u);
    EXPECT_TRUE(state.files.empty());
    EXPECT_TRUE(state.users.empty());
}

TEST(SessionFold, MessageUpdatesReachTheReadersOfTheirChat)
{
    SessionState state;
    fold(state, {newChat(1, {position(10)})});
    Json sent = textMessage(1, 12, "See you");
    sent["is_outgoing"] = true;
    Json failed = textMessage(1, 13, "Lost");
    failed["is_outgoing"] = true;
    failed["sending_state"] = {{"@type", "messageSendingStateFailed"},
                               {"error", {{"@type", "error"}, {"code", 400}, {"message", "Network is unreachable"}}},
                               {"can_retry", true}};
    Json formatted = textMessage(1, 14, "\U0001F600 bold link");
    formatted["content"]["text"]["entities"] = {
        {{"@type", "textEntity"}, {"offset", 3}, {"length", 4}, {"type", {{"@type", "textEntityTypeBold"}}}},
        {{"@type", "textEntity"},
         {"offset", 8},
         {"length", 4},
         {"type", {{"@type", "textEntityTypeTextUrl"}, {"url", "https://example.com/"}}}},
        {{"@type", "textEntity"}, {"offset", -1}, {"length", 4}, {"type", {{"@type", "textEntityTypeItalic"}}}},
        {{"@type", "textEntity"}, {"offset", 0}, {"length", 2}, {"type", {{"@type", "textEntityTypeFromTheFuture"}}}}};
    formatted["reply_to"] = {
        {"@type", "messageReplyToMessage"},
        {"chat_id", 1},
        {"message_id", 12},
        {"quote", {{"@type", "textQuote"}, {"text", {{"@type", "formattedText"}, {"text", "See"}}}}}};
    formatted["forward_info"] = {{"@type", "messageForwardInfo"},
                                 {"origin", {{"@type", "messageOriginHiddenUser"}, {"sender_name", "Someone"}}},
                                 {"date", 1}};
    const std::vector<SessionChange> changes =
        fold(state,
             {{{"@type", "updateNewMessage"}, {"message", formatted}},
              {{"@type", "updateMessageSendSucceeded"}, {"old_message_id", 1000}, {"message", sent}},
              {{"@type", "updateMessageSendFailed"},
               {"old_message_id", 1001},
               {"message", failed},
               {"error", {{"@type", "error"}, {"code", 400}, {"message", "Network is unreachable"}}}},
              {{"@type", "updateMessageContent"},
               {"chat_id", 1},
               {"message_id", 12},
               {"new_content", {{"@type", "messageText"}, {"text", {{"@type", "formattedText"}, {"text", "Edited"}}}}}},
              {{"@type", "updateMessageEdited"}, {"chat_id", 1}, {"message_id", 12}, {"edit_date", 1700000500}},
              {{"@type", "updateDeleteMessages"},
               {"chat_id", 1},
               {"message_ids", {12, "x", 13}},
               {"is_permanent", false},
               {"from_cache", true}},
              {{"@type", "updateNewMessage"}, {"message", textMessage(2, 1, "a chat TDLib never introduced")}},
              {{"@type", "updateNewMessage"}, {"message", {{"@type", "message"}, {"chat_id", 1}}}},
              {{"@type", "updateOption"},
               {"name", "message_text_length_max"},
               {"value", {{"@type", "optionValueInteger"}, {"value", "4000"}}}},
              {{"@type", "updateOption"},
               {"name", "version"},
               {"value", {{"@type", "optionValueString"}, {"value", "1.8.67"}}}}});
    ASSERT_EQ(changes.size(), 6u) << "one change for each message update of a known chat";
    const auto event = [&](std::size_t i) -> const MessageEvent & {
        return std::get<session_change::Message>(changes[i]).event;
    };

    const TelegramMessage &read = std::get<session_event::NewMessage>(event(0)).message;
    EXPECT_EQ(read.content.text, "\U0001F600 bold link");
    ASSERT_EQ(read.content.entities.size(), 2u)
        << "an entity without a place, and one of an unknown type, are left out";
    EXPECT_EQ(read.content.entities[0], (TextEntity{3, 4, TextEntityKind::Bold, {}, 0}))
        << "offsets count UTF-16 units";
    EXPECT_EQ(read.content.entities[1], (TextEntity{8, 4, TextEntityKind::TextUrl, "https://example.com/", 0}));
    ASSERT_TRUE(read.replyTo.has_value());
    EXPECT_EQ(*read.replyTo, (ReplyTo{1, 12, "See"}));
    ASSERT_TRUE(read.forwardOrigin.has_value());
    EXPECT_EQ(*read.forwardOrigin, (ForwardOrigin{ForwardOrigin::Kind::HiddenUser, 0, "Someone"}));

    const auto &succeeded = std::get<session_event::MessageSendSucceeded>(event(1));
    EXPECT_EQ(succeeded.oldMessageId, 1000);
    EXPECT_EQ(succeeded.message.id, 12);
    EXPECT_EQ(succeeded.message.sendingState.kind, SendingState::Kind::Sent);
    const auto &sendFailed = std::get<session_event::MessageSendFailed>(event(2));
    EXPECT_EQ(sendFailed.oldMessageId, 1001);
    EXPECT_EQ(sendFailed.message.sendingState,
              (SendingState{SendingState::Kind::Failed, 400, "Network is unreachable", true}));
    EXPECT_EQ(std::get<session_event::MessageContentChanged>(event(3)).content.text, "Edited");
    EXPECT_EQ(std::get<session_event::MessageEdited>(event(4)).editDate, 1700000500);
    EXPECT_EQ(std::get<session_event::MessagesDeleted>(event(5)),
              (session_event::MessagesDeleted{1, {12, 13}, false, true}));
    EXPECT_EQ(state.messageTextLengthMax, 4000);
}

TEST(SessionFold, KeepsTheUnreadChatCountOfEachList)
{
    const auto unread = [](Json in, int total, int unreadCount, int unmuted, int marked, int markedUnmuted) {
        return Json{{"@type", "updateUnreadChatCount"},
                    {"chat_list", std::move(in)},
                    {"total_count", total},
                    {"unread_count", unreadCount},
                    {"unread_unmuted_count", unmuted},
                    {"marked_as_unread_count", marked},
                    {"marked_as_unread_unmuted_count", markedUnmuted}};
    };
    SessionState state;
    EXPECT_EQ(state.unreadChats(ChatListRef::archive()), UnreadChatCount{}) << "nothing counted yet reads as zero";

    const auto changes =
        fold(state,
             {unread(list("chatListMain"), 40, 5, 3, 2, 1), unread(list("chatListArchive"), 12, 4, 0, 1, 0),
              unread(list("chatListFolder", 7), 9, 2, 2, 0, 0)});
    EXPECT_THAT(changes,
                ::testing::ElementsAre(SessionChange(session_change::UnreadChatCount{ChatListRef::main()}),
                                       SessionChange(session_change::UnreadChatCount{ChatListRef::archive()}),
                                       SessionChange(session_change::UnreadChatCount{ChatListRef::folder(7)})));
    EXPECT_EQ(state.unreadChats(ChatListRef::main()), (UnreadChatCount{40, 5, 3, 2, 1}));
    EXPECT_EQ(state.unreadChats(ChatListRef::archive()), (UnreadChatCount{12, 4, 0, 1, 0}));
    EXPECT_EQ(state.unreadChats(ChatListRef::folder(7)), (UnreadChatCount{9, 2, 2, 0, 0}));

    // A later count replaces the list's; one for a list of an unknown kind, or none, is dropped.
    fold(state,
         {unread(list("chatListArchive"), 12, 0, 0, 0, 0),
          unread(list("chatListSomethingNew"), 1, 1, 1, 1, 1),
          {{"@type", "updateUnreadChatCount"}, {"unread_count", 3}}});
    EXPECT_EQ(state.unreadChats(ChatListRef::archive()), (UnreadChatCount{12, 0, 0, 0, 0}));
    EXPECT_EQ(state.unreadChatCounts.size(), 3u);
}

TEST(SessionFold, KeepsTheUsersChatFoldersInTheirOrder)
{
    const auto folder = [](Json id, const char *name) {
        return Json{{"@type", "chatFolderInfo"},
                    {"id", std::move(id)},
                    {"name",
                     {{"@type", "chatFolderName"},
                      {"text", {{"@type", "formattedText"}, {"text", name}, {"entities", Json::array()}}},
                      {"animate_custom_emoji", false}}},
                    {"icon", {{"@type", "chatFolderIcon"}, {"name", "Custom"}}},
                    {"color_id", -1}};
    };
    const auto folders = [](Json list, int mainPosition) {
        return Json{{"@type", "updateChatFolders"},
                    {"chat_folders", std::move(list)},
                    {"main_chat_list_position", mainPosition},
                    {"are_tags_enabled", false}};
    };
    SessionState state;
    const auto changes = fold(state, {folders({folder(3, "Work"), folder("x", "No id"), folder(1, "Family")}, 1)});
    EXPECT_THAT(changes, ::testing::ElementsAre(SessionChange(session_change::ChatFolders{})));
    EXPECT_THAT(state.chatFolders, ::testing::ElementsAre(ChatFolder{3, "Work"}, ChatFolder{1, "Family"}));
    EXPECT_EQ(state.mainChatListPosition, 1);

    // A later list replaces the whole; one that is no list is dropped and keeps what was there.
    fold(state, {folders({folder(1, "Family")}, 0), {{"@type", "updateChatFolders"}, {"chat_folders", "none"}}});
    EXPECT_THAT(state.chatFolders, ::testing::ElementsAre(ChatFolder{1, "Family"}));
    fold(state, {folders(Json::array(), 0)});
    EXPECT_TRUE(state.chatFolders.empty());
}

TEST(SessionFold, APhotoCarriesItsLargestSizeAndItsStandIn)
{
    Json photo = textMessage(1, 20, "");
    photo["content"] = {
        {"@type", "messagePhoto"},
        {"photo",
         {{"@type", "photo"},
          {"minithumbnail", {{"@type", "minithumbnail"}, {"width", 40}, {"height", 30}, {"data", "/9j/"}}},
          {"sizes",
           {{{"@type", "photoSize"}, {"type", "m"}, {"width", 320}, {"height", 240}},
            {{"@type", "photoSize"}, {"type", "y"}, {"width", 1280}, {"height", 960}}}}}},
        {"caption", {{"@type", "formattedText"}, {"text", "Harvest"}, {"entities", Json::array()}}}};
    const auto read = decodeMessage(photo);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->content.kind, ContentKind::Photo);
    EXPECT_EQ(read->content.text, "Harvest");
    EXPECT_EQ(read->content.media.width, 1280);
    EXPECT_EQ(read->content.media.height, 960);
    EXPECT_EQ(read->content.media.minithumbnailJpeg, std::string("\xff\xd8\xff", 3));
    EXPECT_EQ(read->content.media.minithumbnailWidth, 40);
}

TEST(SessionFold, KeepsWhereTheUserStandsInEachGroup)
{
    const auto rights = [](bool canPost) {
        return Json{{"@type", "chatAdministratorRights"}, {"can_post_messages", canPost}, {"can_invite_users", true}};
    };
    struct Case {
        Json status;
        MemberStatus expected;
        bool canPost;
    };
    const Case cases[] = {
        {{{"@type", "chatMemberStatusLeft"}}, MemberStatus::Left, false},
        {{{"@type", "chatMemberStatusMember"}}, MemberStatus::Member, false},
        {{{"@type", "chatMemberStatusCreator"}, {"custom_title", ""}, {"is_anonymous", false}, {"is_member", true}},
         MemberStatus::Creator,
         true},
        {{{"@type", "chatMemberStatusCreator"}, {"custom_title", ""}, {"is_anonymous", false}, {"is_member", false}},
         MemberStatus::Left,
         false},
        {{{"@type", "chatMemberStatusAdministrator"},
          {"custom_title", ""},
          {"can_be_edited", false},
          {"rights", rights(true)}},
         MemberStatus::Administrator,
         true},
        {{{"@type", "chatMemberStatusAdministrator"},
          {"custom_title", ""},
          {"can_be_edited", false},
          {"rights", rights(false)}},
         MemberStatus::Administrator,
         false},
        {{{"@type", "chatMemberStatusRestricted"}, {"is_member", true}, {"restricted_until_date", 0}},
         MemberStatus::Member,
         false},
        {{{"@type", "chatMemberStatusRestricted"}, {"is_member", false}, {"restricted_until_date", 0}},
         MemberStatus::Left,
         false},
        {{{"@type", "chatMemberStatusBanned"}, {"banned_until_date", 0}}, MemberStatus::Banned, false},
        {nullptr, MemberStatus::Unknown, false},
        {{{"@type", "chatMemberStatusSomethingNew"}}, MemberStatus::Unknown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.dump());
        SessionState state;
        Json supergroup{{"@type", "supergroup"}, {"id", 50}, {"member_count", 3}, {"is_channel", true}};
        Json basic{{"@type", "basicGroup"}, {"id", 30}, {"member_count", 3}};
        if (!c.status.is_null()) {
            supergroup["status"] = c.status;
            basic["status"] = c.status;
        }
        fold(state,
             {{{"@type", "updateSupergroup"}, {"supergroup", supergroup}},
              {{"@type", "updateBasicGroup"}, {"basic_group", basic}}});
        for (const TelegramGroup &group : {state.supergroups.at(50), state.basicGroups.at(30)}) {
            EXPECT_EQ(group.status, c.expected);
            EXPECT_EQ(group.canPostMessages, c.canPost);
            EXPECT_EQ(group.isMember(),
                      c.expected == MemberStatus::Creator || c.expected == MemberStatus::Administrator
                          || c.expected == MemberStatus::Member);
        }
    }
}

} // namespace
} // namespace corvelle::testing

namespace corvelle::testing {
namespace {

TEST(SessionFold, KeepsWhatAChatIsWithGroupMemberCountsAndBots)
{
    // The shapes the pinned TDLib sends, with the members the program does not read left out.
    const auto chatOf = [](std::int64_t id, Json type) {
        return Json{{"@type", "updateNewChat"},
                    {"chat", {{"@type", "chat"}, {"id", id}, {"type", std::move(type)}, {"positions", Json::array()}}}};
    };
    const auto userOf = [](std::int64_t id, const char *type) {
        return Json{{"@type", "updateUser"},
                    {"user",
                     {{"@type", "user"},
                      {"id", id},
                      {"first_name", "Someone"},
                      {"type", {{"@type", type}, {"can_join_groups", true}}}}}};
    };
    const auto supergroupOf = [](std::int64_t id, int count, bool channel) {
        return Json{{"@type", "updateSupergroup"},
                    {"supergroup",
                     {{"@type", "supergroup"},
                      {"id", id},
                      {"date", 1700000000},
                      {"status", {{"@type", "chatMemberStatusMember"}}},
                      {"member_count", count},
                      {"is_channel", channel}}}};
    };
    SessionState state;
    fold(state,
         {
             userOf(7, "userTypeRegular"),
             userOf(8, "userTypeBot"),
             {{"@type", "updateBasicGroup"},
              {"basic_group",
               {{"@type", "basicGroup"},
                {"id", 30},
                {"member_count", 12},
                {"status", {{"@type", "chatMemberStatusMember"}}},
                {"is_active", true},
                {"upgraded_to_supergroup_id", 0}}}},
             supergroupOf(40, 0, false),
             supergroupOf(50, 1204, true),
             chatOf(1, {{"@type", "chatTypePrivate"}, {"user_id", 7}}),
             chatOf(2, {{"@type", "chatTypePrivate"}, {"user_id", 8}}),
             chatOf(3, {{"@type", "chatTypeBasicGroup"}, {"basic_group_id", 30}}),
             chatOf(4, {{"@type", "chatTypeSupergroup"}, {"supergroup_id", 40}, {"is_channel", false}}),
             chatOf(5, {{"@type", "chatTypeSupergroup"}, {"supergroup_id", 50}, {"is_channel", true}}),
             chatOf(6, {{"@type", "chatTypeSecret"}, {"secret_chat_id", 9}, {"user_id", 8}}),
         });

    struct Case {
        ChatId chat;
        std::int64_t peer;
        const char *group; // "basic", "super", or none
        std::int32_t members;
        bool channel;
    };
    const Case cases[] = {
        {1, 7, nullptr, 0, false},  {2, 8, nullptr, 0, false},    {3, 30, "basic", 12, false},
        {4, 40, "super", 0, false}, {5, 50, "super", 1204, true}, {6, 8, nullptr, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chat);
        const TelegramChatInfo *chat = state.chat(c.chat);
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->peerId, c.peer);
        const TelegramGroup *group = state.groupOf(*chat);
        ASSERT_EQ(group != nullptr, c.group != nullptr);
        if (!group)
            continue;
        EXPECT_EQ(group->kind == TelegramGroup::Kind::Basic, std::string_view(c.group) == "basic");
        EXPECT_EQ(group->memberCount, c.members);
        EXPECT_EQ(group->isChannel, c.channel);
    }
    EXPECT_FALSE(state.user(7)->isBot);
    EXPECT_TRUE(state.user(8)->isBot);

    // The supergroup's count comes with its full information, and an update that knows no count
    // keeps it; each is a change of that group.
    const auto changes =
        fold(state,
             {{{"@type", "updateSupergroupFullInfo"},
               {"supergroup_id", 40},
               {"supergroup_full_info", {{"@type", "supergroupFullInfo"}, {"member_count", 77}, {"description", ""}}}},
              supergroupOf(40, 0, false),
              {{"@type", "updateSupergroupFullInfo"}, {"supergroup_id", 40}}});
    EXPECT_EQ(state.groupOf(*state.chat(4))->memberCount, 77);
    const SessionChange groupChanged = session_change::Group{TelegramGroup::Kind::Supergroup, 40};
    EXPECT_THAT(changes, ::testing::ElementsAre(groupChanged, groupChanged)) << "the malformed one is dropped";
    fold(state, {supergroupOf(40, 80, false)});
    EXPECT_EQ(state.groupOf(*state.chat(4))->memberCount, 80) << "a known count replaces it";
}

} // namespace
} // namespace corvelle::testing
