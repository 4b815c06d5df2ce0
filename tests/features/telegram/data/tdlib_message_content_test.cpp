// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_message_content.h"

#include <gtest/gtest.h>

#include <sstream>

namespace corvelle {
namespace {

using K = ContentKind;

/// The value in words, so that a failure shows which member differs.
std::string describe(const MessageContent &content)
{
    std::ostringstream out;
    out << "kind " << int(content.kind) << ", text \"" << content.text << "\", detail \"" << content.detail
        << "\", detail2 \"" << content.detail2 << "\", users [";
    for (const std::int64_t id : content.userIds)
        out << ' ' << id;
    out << " ], number " << content.number;
    return out.str();
}

struct KindCase {
    const char *type;
    ContentKind kind;
};

// Every MessageContent type of TDLib 1.8.67, spelled out here rather than taken from the table
// under test, so that a misspelt or missing name fails.
const KindCase kKindCases[] = {
    {"messageText", K::Text},
    {"messageAnimatedEmoji", K::Text},
    {"messageRichMessage", K::RichMessage},
    {"messageAnimation", K::Animation},
    {"messageAudio", K::Audio},
    {"messageDocument", K::Document},
    {"messagePaidMedia", K::PaidMedia},
    {"messagePhoto", K::Photo},
    {"messageSticker", K::Sticker},
    {"messageVideo", K::Video},
    {"messageVideoNote", K::VideoNote},
    {"messageVoiceNote", K::VoiceNote},
    {"messageExpiredPhoto", K::ExpiredPhoto},
    {"messageExpiredVideo", K::ExpiredVideo},
    {"messageExpiredVideoNote", K::ExpiredVideoNote},
    {"messageExpiredVoiceNote", K::ExpiredVoiceNote},
    {"messageLocation", K::Location},
    {"messageLiveLocation", K::LiveLocation},
    {"messageVenue", K::Venue},
    {"messageContact", K::Contact},
    {"messageDice", K::Dice},
    {"messageStakeDice", K::Dice},
    {"messageGame", K::Game},
    {"messagePoll", K::Poll},
    {"messageStory", K::Story},
    {"messageChecklist", K::Checklist},
    {"messageInvoice", K::Invoice},
    {"messageCall", K::Call},
    {"messageGroupCall", K::GroupCall},
    {"messageGiveaway", K::Giveaway},
    {"messageUnsupported", K::Unsupported},
    {"messageVideoChatScheduled", K::VideoChatScheduled},
    {"messageVideoChatStarted", K::VideoChatStarted},
    {"messageVideoChatEnded", K::VideoChatEnded},
    {"messageInviteVideoChatParticipants", K::InvitedToVideoChat},
    {"messagePollOptionAdded", K::PollOptionAdded},
    {"messagePollOptionDeleted", K::PollOptionDeleted},
    {"messageBasicGroupChatCreate", K::BasicGroupCreated},
    {"messageSupergroupChatCreate", K::SupergroupCreated},
    {"messageChatChangeTitle", K::TitleChanged},
    {"messageChatChangePhoto", K::PhotoChanged},
    {"messageChatDeletePhoto", K::PhotoDeleted},
    {"messageChatOwnerLeft", K::OwnerLeft},
    {"messageChatOwnerChanged", K::OwnerChanged},
    {"messageChatHasProtectedContentToggled", K::ProtectedContentToggled},
    {"messageChatHasProtectedContentDisableRequested", K::ProtectedContentDisableRequested},
    {"messageChatAddMembers", K::MembersAdded},
    {"messageChatJoinByLink", K::JoinedByLink},
    {"messageChatJoinByRequest", K::JoinedByRequest},
    {"messageChatDeleteMember", K::MemberRemoved},
    {"messageChatUpgradeTo", K::UpgradedToSupergroup},
    {"messageChatUpgradeFrom", K::UpgradedFromBasicGroup},
    {"messagePinMessage", K::MessagePinned},
    {"messageScreenshotTaken", K::ScreenshotTaken},
    {"messageChatSetBackground", K::BackgroundChanged},
    {"messageChatSetTheme", K::ThemeChanged},
    {"messageChatSetMessageAutoDeleteTime", K::AutoDeleteTimeChanged},
    {"messageChatBoost", K::ChatBoosted},
    {"messageForumTopicCreated", K::ForumTopicCreated},
    {"messageForumTopicEdited", K::ForumTopicEdited},
    {"messageForumTopicIsClosedToggled", K::ForumTopicReopened},
    {"messageForumTopicIsHiddenToggled", K::GeneralTopicUnhidden},
    {"messageSuggestProfilePhoto", K::ProfilePhotoSuggested},
    {"messageSuggestBirthdate", K::BirthdateSuggested},
    {"messageCustomServiceAction", K::CustomService},
    {"messageGameScore", K::GameScore},
    {"messageManagedBotCreated", K::ManagedBotCreated},
    {"messagePaymentSuccessful", K::PaymentSuccessful},
    {"messagePaymentSuccessfulBot", K::PaymentSuccessful},
    {"messagePaymentRefunded", K::PaymentRefunded},
    {"messageGiftedPremium", K::PremiumGifted},
    {"messagePremiumGiftCode", K::PremiumGiftCode},
    {"messageGiveawayCreated", K::GiveawayCreated},
    {"messageGiveawayCompleted", K::GiveawayCompleted},
    {"messageGiveawayWinners", K::GiveawayCompleted},
    {"messageGiftedStars", K::StarsGifted},
    {"messageGiftedGrams", K::TonGifted},
    {"messageGiveawayPrizeStars", K::GiveawayPrizeStars},
    {"messageGift", K::GiftReceived},
    {"messageUpgradedGift", K::UniqueGift},
    {"messageRefundedUpgradedGift", K::GiftRefunded},
    {"messageUpgradedGiftPurchaseOffer", K::GiftPurchaseOffer},
    {"messageUpgradedGiftPurchaseOfferRejected", K::GiftPurchaseOfferRejected},
    {"messagePaidMessagesRefunded", K::PaidMessagesRefunded},
    {"messagePaidMessagePriceChanged", K::PaidMessagePriceChanged},
    {"messageDirectMessagePriceChanged", K::DirectMessagePriceChanged},
    {"messageChecklistTasksDone", K::ChecklistTasksDone},
    {"messageChecklistTasksAdded", K::ChecklistTasksAdded},
    {"messageSuggestedPostApprovalFailed", K::SuggestedPostApprovalFailed},
    {"messageSuggestedPostApproved", K::SuggestedPostApproved},
    {"messageSuggestedPostDeclined", K::SuggestedPostDeclined},
    {"messageSuggestedPostPaid", K::SuggestedPostPaid},
    {"messageSuggestedPostRefunded", K::SuggestedPostRefunded},
    {"messageContactRegistered", K::ContactRegistered},
    {"messageUsersShared", K::UsersShared},
    {"messageChatShared", K::ChatShared},
    {"messageBotWriteAccessAllowed", K::BotWriteAccessAllowed},
    {"messageWebAppDataSent", K::WebAppDataSent},
    {"messageWebAppDataReceived", K::WebAppDataSent},
    {"messagePassportDataSent", K::PassportDataShared},
    {"messagePassportDataReceived", K::PassportDataShared},
    {"messageProximityAlertTriggered", K::ProximityAlert},
    {"messageChatAddedToCommunity", K::AddedToCommunity},
    {"messageChatJoinFromCommunity", K::JoinedFromCommunity},
    {"messageChatRemovedFromCommunity", K::RemovedFromCommunity},
    // Names that are not MessageContent types, or are close to one.
    {"messagePhotos", K::Unknown},
    {"messagephoto", K::Unknown},
    {"MessagePhoto", K::Unknown},
    {"messageGiftedTon", K::Unknown},
    {"messageMediaPhoto", K::Unknown},
    {"photo", K::Unknown},
    {"", K::Unknown},
};

TEST(TdlibMessageContent, EachTypeNameMapsToItsKind)
{
    for (const auto &c : kKindCases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(decodeMessageContent(Json{{"@type", c.type}}).kind, c.kind);
    }
}

struct ContentCase {
    const char *name;
    const char *content;
    MessageContent expected;
};

// TDLib's shapes as 1.8.67 sends them, trimmed to the members that are read and a few beside.
const ContentCase kContentCases[] = {
    {"text",
     R"({"@type":"messageText","text":{"@type":"formattedText","text":"hi\nthere","entities":[]},"link_preview":null})",
     {.kind = K::Text, .text = "hi\nthere"}},
    {"animated emoji is its emoji",
     R"({"@type":"messageAnimatedEmoji","animated_emoji":{"@type":"animatedEmoji"},"emoji":"❤"})",
     {.kind = K::Text, .text = "❤"}},
    {"photo caption",
     R"({"@type":"messagePhoto","photo":{"@type":"photo","sizes":[]},"caption":{"@type":"formattedText","text":"Harvest day","entities":[]},"has_spoiler":false})",
     {.kind = K::Photo, .text = "Harvest day"}},
    {"video caption", R"({"@type":"messageVideo","caption":{"text":"v"}})", {.kind = K::Video, .text = "v"}},
    {"animation caption",
     R"({"@type":"messageAnimation","caption":{"text":"a"}})",
     {.kind = K::Animation, .text = "a"}},
    {"voice note caption",
     R"({"@type":"messageVoiceNote","voice_note":{"duration":3},"caption":{"text":"listen"}})",
     {.kind = K::VoiceNote, .text = "listen"}},
    {"paid media caption",
     R"({"@type":"messagePaidMedia","star_count":5,"caption":{"text":"p"}})",
     {.kind = K::PaidMedia, .text = "p"}},
    {"document",
     R"({"@type":"messageDocument","document":{"@type":"document","file_name":"report.pdf","mime_type":"application/pdf"},"caption":{"text":"Q3"}})",
     {.kind = K::Document, .text = "Q3", .detail = "report.pdf"}},
    {"audio",
     R"({"@type":"messageAudio","audio":{"@type":"audio","duration":200,"title":"Yellow","performer":"Coldplay","file_name":"y.mp3"},"caption":{"text":""}})",
     {.kind = K::Audio, .detail = "Yellow", .detail2 = "Coldplay"}},
    {"sticker",
     R"({"@type":"messageSticker","sticker":{"@type":"sticker","emoji":"😀","width":512},"is_premium":false})",
     {.kind = K::Sticker, .detail = "😀"}},
    {"location", R"({"@type":"messageLocation","location":{"latitude":1.5,"longitude":2.5}})", {.kind = K::Location}},
    {"live location",
     R"({"@type":"messageLiveLocation","location":{"@type":"liveLocation","live_period":900},"expires_in":600})",
     {.kind = K::LiveLocation}},
    {"location with a live period (earlier TDLib)",
     R"({"@type":"messageLocation","location":{},"live_period":900,"expires_in":0})",
     {.kind = K::LiveLocation}},
    {"location with no live period",
     R"({"@type":"messageLocation","location":{},"live_period":0})",
     {.kind = K::Location}},
    {"venue",
     R"({"@type":"messageVenue","venue":{"@type":"venue","title":"Café Central","address":"Herrengasse 14"}})",
     {.kind = K::Venue, .detail = "Café Central"}},
    {"contact",
     R"({"@type":"messageContact","contact":{"@type":"contact","phone_number":"+1","first_name":"Ann","last_name":"Lee","user_id":7}})",
     {.kind = K::Contact, .detail = "Ann Lee"}},
    {"contact without last name",
     R"({"@type":"messageContact","contact":{"first_name":"Ann","last_name":""}})",
     {.kind = K::Contact, .detail = "Ann"}},
    {"contact without first name",
     R"({"@type":"messageContact","contact":{"first_name":"","last_name":"Lee"}})",
     {.kind = K::Contact, .detail = "Lee"}},
    {"dice", R"({"@type":"messageDice","emoji":"🎲","value":4})", {.kind = K::Dice, .detail = "🎲"}},
    {"game",
     R"({"@type":"messageGame","game":{"@type":"game","short_name":"g","title":"Tetris"}})",
     {.kind = K::Game, .detail = "Tetris"}},
    {"poll",
     R"({"@type":"messagePoll","poll":{"@type":"poll","question":{"@type":"formattedText","text":"Lunch?","entities":[]},"type":{"@type":"pollTypeRegular"}},"description":{"text":"d"}})",
     {.kind = K::Poll, .detail = "Lunch?"}},
    {"quiz",
     R"({"@type":"messagePoll","poll":{"question":{"text":"2+2?"},"type":{"@type":"pollTypeQuiz","correct_option_ids":[1]}}})",
     {.kind = K::Quiz, .detail = "2+2?"}},
    {"poll question as a plain string (earlier TDLib)",
     R"({"@type":"messagePoll","poll":{"question":"Lunch?"}})",
     {.kind = K::Poll, .detail = "Lunch?"}},
    {"checklist",
     R"({"@type":"messageChecklist","list":{"@type":"checklist","title":{"text":"Groceries"},"tasks":[]}})",
     {.kind = K::Checklist, .detail = "Groceries"}},
    {"invoice",
     R"({"@type":"messageInvoice","product_info":{"@type":"productInfo","title":"T-shirt"},"currency":"EUR","total_amount":1500,"paid_media_caption":{"text":"c"}})",
     {.kind = K::Invoice, .text = "c", .detail = "T-shirt"}},
    {"call",
     R"({"@type":"messageCall","is_video":false,"discard_reason":{"@type":"callDiscardReasonHungUp"},"duration":65})",
     {.kind = K::Call, .number = 65}},
    {"video call",
     R"({"@type":"messageCall","is_video":true,"discard_reason":{"@type":"callDiscardReasonHungUp"},"duration":5})",
     {.kind = K::VideoCall, .number = 5}},
    {"missed call",
     R"({"@type":"messageCall","is_video":false,"discard_reason":{"@type":"callDiscardReasonMissed"},"duration":0})",
     {.kind = K::MissedCall}},
    {"missed video call",
     R"({"@type":"messageCall","is_video":true,"discard_reason":{"@type":"callDiscardReasonMissed"}})",
     {.kind = K::MissedVideoCall}},
    {"rich message: first block with text",
     R"({"@type":"messageRichMessage","message":{"@type":"richMessage","blocks":[
        {"@type":"pageBlockDivider"},
        {"@type":"pageBlockTitle","title":{"@type":"richTextPlain","text":""}},
        {"@type":"pageBlockParagraph","text":{"@type":"richTexts","texts":[{"@type":"richTextPlain","text":"Hello "},{"@type":"richTextBold","text":{"@type":"richTextUrl","text":{"@type":"richTextPlain","text":"world"},"url":"u"}}]}},
        {"@type":"pageBlockParagraph","text":{"@type":"richTextPlain","text":"second"}}],"is_rtl":false,"is_full":true}})",
     {.kind = K::RichMessage, .text = "Hello world"}},
    {"rich message without text",
     R"({"@type":"messageRichMessage","message":{"blocks":[{"@type":"pageBlockDivider"},5,"x"]}})",
     {.kind = K::RichMessage}},
    // Service messages.
    {"basic group created",
     R"({"@type":"messageBasicGroupChatCreate","title":"Book club","member_user_ids":[1,2]})",
     {.kind = K::BasicGroupCreated, .detail = "Book club"}},
    {"supergroup created",
     R"({"@type":"messageSupergroupChatCreate","title":"News"})",
     {.kind = K::SupergroupCreated, .detail = "News"}},
    {"title changed",
     R"({"@type":"messageChatChangeTitle","title":"New name"})",
     {.kind = K::TitleChanged, .detail = "New name"}},
    {"upgraded from",
     R"({"@type":"messageChatUpgradeFrom","title":"Old","basic_group_id":9})",
     {.kind = K::UpgradedFromBasicGroup, .detail = "Old"}},
    {"members added",
     R"({"@type":"messageChatAddMembers","member_user_ids":[11,4503599627370495]})",
     {.kind = K::MembersAdded, .userIds = {11, 4503599627370495}}},
    {"member removed",
     R"({"@type":"messageChatDeleteMember","user_id":12})",
     {.kind = K::MemberRemoved, .userIds = {12}}},
    {"invited to video chat",
     R"({"@type":"messageInviteVideoChatParticipants","group_call_id":3,"user_ids":[5,6]})",
     {.kind = K::InvitedToVideoChat, .userIds = {5, 6}}},
    {"video chat ended",
     R"({"@type":"messageVideoChatEnded","duration":3900})",
     {.kind = K::VideoChatEnded, .number = 3900}},
    {"group call",
     R"({"@type":"messageGroupCall","is_active":false,"duration":30})",
     {.kind = K::GroupCall, .number = 30}},
    {"auto-delete time",
     R"({"@type":"messageChatSetMessageAutoDeleteTime","message_auto_delete_time":86400,"from_user_id":0})",
     {.kind = K::AutoDeleteTimeChanged, .number = 86400}},
    {"owner left with a new owner",
     R"({"@type":"messageChatOwnerLeft","new_owner_user_id":8})",
     {.kind = K::OwnerLeft, .userIds = {8}}},
    {"owner left without one", R"({"@type":"messageChatOwnerLeft","new_owner_user_id":0})", {.kind = K::OwnerLeft}},
    {"owner changed",
     R"({"@type":"messageChatOwnerChanged","new_owner_user_id":8})",
     {.kind = K::OwnerChanged, .userIds = {8}}},
    {"saving content restricted",
     R"({"@type":"messageChatHasProtectedContentToggled","old_has_protected_content":false,"new_has_protected_content":true})",
     {.kind = K::ProtectedContentToggled, .number = 1}},
    {"saving content allowed",
     R"({"@type":"messageChatHasProtectedContentToggled","old_has_protected_content":true,"new_has_protected_content":false})",
     {.kind = K::ProtectedContentToggled}},
    {"boost", R"({"@type":"messageChatBoost","boost_count":3})", {.kind = K::ChatBoosted, .number = 3}},
    {"topic created",
     R"({"@type":"messageForumTopicCreated","name":"Ideas","is_name_implicit":false,"icon":{}})",
     {.kind = K::ForumTopicCreated, .detail = "Ideas"}},
    {"topic renamed",
     R"({"@type":"messageForumTopicEdited","name":"Plans","edit_icon_custom_emoji_id":false})",
     {.kind = K::ForumTopicEdited, .detail = "Plans"}},
    {"topic closed", R"({"@type":"messageForumTopicIsClosedToggled","is_closed":true})", {.kind = K::ForumTopicClosed}},
    {"general topic hidden",
     R"({"@type":"messageForumTopicIsHiddenToggled","is_hidden":true})",
     {.kind = K::GeneralTopicHidden}},
    {"custom service",
     R"({"@type":"messageCustomServiceAction","text":"Something happened"})",
     {.kind = K::CustomService, .detail = "Something happened"}},
    {"game score",
     R"({"@type":"messageGameScore","game_message_id":1,"game_id":"2","score":42})",
     {.kind = K::GameScore, .number = 42}},
    {"managed bot",
     R"({"@type":"messageManagedBotCreated","bot_user_id":99,"manager_bot_user_id":98})",
     {.kind = K::ManagedBotCreated, .userIds = {99}}},
    {"payment",
     R"({"@type":"messagePaymentSuccessful","currency":"USD","total_amount":100,"invoice_name":"Gym pass"})",
     {.kind = K::PaymentSuccessful, .detail = "Gym pass"}},
    {"giveaway winners",
     R"({"@type":"messageGiveawayWinners","winner_count":3,"winner_user_ids":[1,2,3]})",
     {.kind = K::GiveawayCompleted, .number = 3}},
    {"stars gifted",
     R"({"@type":"messageGiftedStars","gifter_user_id":1,"receiver_user_id":2,"star_count":100})",
     {.kind = K::StarsGifted, .number = 100}},
    {"gift offer expired",
     R"({"@type":"messageUpgradedGiftPurchaseOfferRejected","offer_message_id":3,"was_expired":true})",
     {.kind = K::GiftPurchaseOfferRejected, .number = 1}},
    {"message price",
     R"({"@type":"messagePaidMessagePriceChanged","paid_message_star_count":10})",
     {.kind = K::PaidMessagePriceChanged, .number = 10}},
    {"direct messages off",
     R"({"@type":"messageDirectMessagePriceChanged","is_enabled":false,"paid_message_star_count":10})",
     {.kind = K::DirectMessagePriceChanged, .number = -1}},
    {"direct messages priced",
     R"({"@type":"messageDirectMessagePriceChanged","is_enabled":true,"paid_message_star_count":10})",
     {.kind = K::DirectMessagePriceChanged, .number = 10}},
    {"tasks done",
     R"({"@type":"messageChecklistTasksDone","checklist_message_id":1,"marked_as_done_task_ids":[1,2],"marked_as_not_done_task_ids":[3]})",
     {.kind = K::ChecklistTasksDone, .number = 2}},
    {"tasks added",
     R"({"@type":"messageChecklistTasksAdded","checklist_message_id":1,"tasks":[{},{},{}]})",
     {.kind = K::ChecklistTasksAdded, .number = 3}},
    {"poll option added",
     R"({"@type":"messagePollOptionAdded","poll_message_id":1,"option_id":"x","text":{"text":"Pizza"}})",
     {.kind = K::PollOptionAdded, .detail = "Pizza"}},
    {"users shared",
     R"({"@type":"messageUsersShared","users":[{},{}],"button_id":1})",
     {.kind = K::UsersShared, .number = 2}},
    {"web app data",
     R"({"@type":"messageWebAppDataReceived","button_text":"Order","data":"{}"})",
     {.kind = K::WebAppDataSent, .detail = "Order"}},
    {"proximity alert between users",
     R"({"@type":"messageProximityAlertTriggered","traveler_id":{"@type":"messageSenderUser","user_id":1},"watcher_id":{"@type":"messageSenderUser","user_id":2},"distance":50})",
     {.kind = K::ProximityAlert, .userIds = {1, 2}, .number = 50}},
    {"proximity alert with a chat",
     R"({"@type":"messageProximityAlertTriggered","traveler_id":{"@type":"messageSenderChat","chat_id":-100},"watcher_id":{"@type":"messageSenderUser","user_id":2},"distance":50})",
     {.kind = K::ProximityAlert, .number = 50}},
};

TEST(TdlibMessageContent, ReadsWhatEachKindCarries)
{
    for (const auto &c : kContentCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(decodeMessageContent(Json::parse(c.content))), describe(c.expected));
    }
}

// Whatever the JSON holds, the read gives a value: members of the wrong type read as empty.
const ContentCase kMalformedCases[] = {
    {"null", "null", {}},
    {"list", R"(["messagePhoto"])", {}},
    {"string", R"("messagePhoto")", {}},
    {"number", "7", {}},
    {"empty object", "{}", {}},
    {"type a number", R"({"@type":7})", {}},
    {"type null", R"({"@type":null})", {}},
    {"text missing", R"({"@type":"messageText"})", {.kind = K::Text}},
    {"text a string", R"({"@type":"messageText","text":"hi"})", {.kind = K::Text}},
    {"text's text a number", R"({"@type":"messageText","text":{"text":5}})", {.kind = K::Text}},
    {"caption a list", R"({"@type":"messagePhoto","caption":["x"]})", {.kind = K::Photo}},
    {"document a string", R"({"@type":"messageDocument","document":"report.pdf"})", {.kind = K::Document}},
    {"file name a number", R"({"@type":"messageDocument","document":{"file_name":3}})", {.kind = K::Document}},
    {"sticker a list", R"({"@type":"messageSticker","sticker":[{"emoji":"😀"}]})", {.kind = K::Sticker}},
    {"audio null", R"({"@type":"messageAudio","audio":null,"caption":null})", {.kind = K::Audio}},
    {"poll question an object without text",
     R"({"@type":"messagePoll","poll":{"question":{},"type":"pollTypeQuiz"}})",
     {.kind = K::Poll}},
    {"poll type without type", R"({"@type":"messagePoll","poll":{"type":{}}})", {.kind = K::Poll}},
    {"member ids not all integers",
     R"({"@type":"messageChatAddMembers","member_user_ids":[1,"2",3.5,null,{},4]})",
     {.kind = K::MembersAdded, .userIds = {1, 4}}},
    {"member ids an object",
     R"({"@type":"messageChatAddMembers","member_user_ids":{"0":1}})",
     {.kind = K::MembersAdded}},
    {"user id a string", R"({"@type":"messageChatDeleteMember","user_id":"12"})", {.kind = K::MemberRemoved}},
    {"user id zero", R"({"@type":"messageChatDeleteMember","user_id":0})", {.kind = K::MemberRemoved}},
    {"duration a double", R"({"@type":"messageVideoChatEnded","duration":1.5})", {.kind = K::VideoChatEnded}},
    {"duration a string",
     R"({"@type":"messageCall","duration":"60","is_video":"yes","discard_reason":"callDiscardReasonMissed"})",
     {.kind = K::Call}},
    {"flag a number", R"({"@type":"messageForumTopicIsClosedToggled","is_closed":1})", {.kind = K::ForumTopicReopened}},
    {"tasks a number",
     R"({"@type":"messageChecklistTasksDone","marked_as_done_task_ids":2})",
     {.kind = K::ChecklistTasksDone}},
    {"sender without type",
     R"({"@type":"messageProximityAlertTriggered","traveler_id":{"user_id":1},"watcher_id":{"@type":"messageSenderUser","user_id":2}})",
     {.kind = K::ProximityAlert}},
    {"rich message blocks an object",
     R"({"@type":"messageRichMessage","message":{"blocks":{"@type":"pageBlockParagraph"}}})",
     {.kind = K::RichMessage}},
    {"rich text of the wrong types",
     R"({"@type":"messageRichMessage","message":{"blocks":[{"@type":"pageBlockParagraph","text":{"@type":"richTexts","texts":"x"}},{"@type":"pageBlockParagraph","text":{"@type":"richTextBold","text":7}}]}})",
     {.kind = K::RichMessage}},
};

TEST(TdlibMessageContent, MalformedContentReadsAsEmptyWithoutThrowing)
{
    for (const auto &c : kMalformedCases) {
        SCOPED_TRACE(c.name);
        MessageContent decoded;
        EXPECT_NO_THROW(decoded = decodeMessageContent(Json::parse(c.content)));
        EXPECT_EQ(describe(decoded), describe(c.expected));
    }
}

TEST(TdlibMessageContent, DeeplyNestedRichTextStopsWithoutOverflowing)
{
    // Rich text nested deeper than the walk goes (and as deep as the program's parser lets an
    // object nest): the walk gives up rather than recursing on.
    Json text = {{"@type", "richTextPlain"}, {"text", "deep"}};
    for (int i = 0; i < 90; ++i)
        text = Json{{"@type", "richTextBold"}, {"text", std::move(text)}};
    const Json content = {
        {"@type", "messageRichMessage"},
        {"message", {{"blocks", Json::array({Json{{"@type", "pageBlockParagraph"}, {"text", text}}})}}}};
    const MessageContent decoded = decodeMessageContent(content);
    EXPECT_EQ(decoded.kind, K::RichMessage);
    EXPECT_EQ(decoded.text, "");
}

} // namespace
} // namespace corvelle
