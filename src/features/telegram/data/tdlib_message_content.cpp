// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_message_content.h"

#include "features/telegram/data/lenient_json.h"

#include <QByteArray>

#include <cstdint>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace corvelle {

namespace {

/// An integer member as TDLib sends identifiers and amounts (int53, int64 as a number); 0 when
/// it is missing or not an integer.
std::int64_t int64At(const Json *object, const char *key)
{
    // Null is accepted so that the result of another lookup can be passed straight in, without a
    // check at each level of nesting.
    if (!object || !object->is_object())
        return 0;
    const auto found = object->find(key);
    // A quoted "5" or a 5.0 is not an integer here and gives 0 too. Callers therefore cannot tell
    // a real 0 from a missing member; where that matters, int64MemberAt is used instead.
    return found != object->end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

/// The number of elements of the list at `key`; 0 when it is not a list.
std::int64_t countAt(const Json *object, const char *key)
{
    if (!object || !object->is_object())
        return 0;
    const auto found = object->find(key);
    // An empty list and a missing one both count as 0.
    return found != object->end() && found->is_array() ? std::int64_t(found->size()) : 0;
}

/// The integers of the list at `key`, skipping anything else in it.
std::vector<std::int64_t> idsAt(const Json *object, const char *key)
{
    std::vector<std::int64_t> ids;
    if (!object || !object->is_object())
        return ids;
    const auto found = object->find(key);
    if (found == object->end() || !found->is_array())
        return ids;
    // The list's size is an upper bound, as elements that are not integers are skipped below.
    ids.reserve(found->size());
    // Order and duplicates are kept: [7, "x", 9, 7] gives {7, 9, 7}.
    for (const Json &element : *found)
        if (element.is_number_integer())
            ids.push_back(element.get<std::int64_t>());
    return ids;
}

/// The plain text of the FormattedText at `key`.
std::string formattedTextAt(const Json *object, const char *key)
{
    // Only the string is taken; bold, links and other entities are dropped. Use readFormattedText
    // where they have to be kept.
    return stringAt(objectAt(object, key), "text");
}

// Maps a TDLib entity type name to the program's kind. Several names may share a kind: both "Pre"
// names give Pre, and both block quotes give BlockQuote, so the kind alone does not tell which
// name was received.
const std::unordered_map<std::string_view, TextEntityKind> &entityKinds()
{
    // Built on the first call and kept until the program ends. The keys are views of string
    // literals, which live as long as the program; a key made from a temporary string would
    // dangle.
    static const std::unordered_map<std::string_view, TextEntityKind> kinds{
        {"textEntityTypeBold", TextEntityKind::Bold},
        {"textEntityTypeItalic", TextEntityKind::Italic},
        {"textEntityTypeUnderline", TextEntityKind::Underline},
        {"textEntityTypeStrikethrough", TextEntityKind::Strikethrough},
        {"textEntityTypeSpoiler", TextEntityKind::Spoiler},
        {"textEntityTypeCode", TextEntityKind::Code},
        {"textEntityTypePre", TextEntityKind::Pre},
        {"textEntityTypePreCode", TextEntityKind::Pre},
        {"textEntityTypeBlockQuote", TextEntityKind::BlockQuote},
        {"textEntityTypeExpandableBlockQuote", TextEntityKind::BlockQuote},
        {"textEntityTypeUrl", TextEntityKind::Url},
        {"textEntityTypeTextUrl", TextEntityKind::TextUrl},
        {"textEntityTypeEmailAddress", TextEntityKind::EmailAddress},
        {"textEntityTypePhoneNumber", TextEntityKind::PhoneNumber},
        {"textEntityTypeMention", TextEntityKind::Mention},
        {"textEntityTypeMentionName", TextEntityKind::MentionName},
        {"textEntityTypeHashtag", TextEntityKind::Hashtag},
        {"textEntityTypeCashtag", TextEntityKind::Cashtag},
        {"textEntityTypeBotCommand", TextEntityKind::BotCommand},
        {"textEntityTypeBankCardNumber", TextEntityKind::BankCardNumber},
        {"textEntityTypeCustomEmoji", TextEntityKind::CustomEmoji},
        {"textEntityTypeMediaTimestamp", TextEntityKind::MediaTimestamp},
        {"textEntityTypeDateTime", TextEntityKind::DateTime},
    };
    return kinds;
}

/// A formattedText's text and the entities of it that the program knows; an entity of an
/// unknown type, or without a place, is left out.
void readFormattedText(const Json *formatted, MessageContent &out)
{
    // The text is stored before the entities are looked at, so a missing or malformed list costs
    // only the formatting.
    out.text = stringAt(formatted, "text");
    const Json *entities = memberAt(formatted, "entities");
    if (!entities || !entities->is_array())
        return;
    out.entities.reserve(entities->size());
    for (const Json &entity : *entities) {
        const Json *type = objectAt(&entity, "type");
        const std::string *name = stringMemberAt(type, "@type");
        // Read as optional values, because an offset of 0 is valid and must be told apart from a
        // missing one.
        const auto offset = int64MemberAt(&entity, "offset");
        const auto length = int64MemberAt(&entity, "length");
        // An offset may be 0 but a length may not, since an empty range formats nothing. The upper
        // bounds make the casts to int below exact: 3000000000 would not fit, so such an entity is
        // skipped.
        if (!name || !offset || !length || *offset < 0 || *length <= 0 || *offset > INT32_MAX || *length > INT32_MAX)
            continue;
        // An unknown name drops this entity alone; the text and the other entities stay.
        const auto kind = entityKinds().find(*name);
        if (kind == entityKinds().end())
            continue;
        // The argument stays empty and the user id 0 except for the three kinds below, which carry
        // something besides their place.
        TextEntity read{int(*offset), int(*length), kind->second, {}, 0};
        // The extra fields sit in the entity's type object, not beside the offset and length. The
        // tests go by kind, so "textEntityTypePre" takes the language branch as well as
        // "textEntityTypePreCode".
        if (kind->second == TextEntityKind::TextUrl)
            read.argument = stringAt(type, "url");
        else if (kind->second == TextEntityKind::Pre)
            read.argument = stringAt(type, "language");
        else if (kind->second == TextEntityKind::MentionName)
            read.userId = int64At(type, "user_id");
        out.entities.push_back(std::move(read));
    }
}

/// A minithumbnail's JPEG (TDLib sends its bytes as base64) and size.
void readMinithumbnail(const Json *thumbnail, MediaPreview &out)
{
    const std::string *data = stringMemberAt(thumbnail, "data");
    if (!data || data->empty())
        return;
    // fromRawData wraps the JSON string's bytes without copying them, so that string has to
    // outlive the decoding, as it does here. With AbortOnBase64DecodingErrors one invalid
    // character refuses the whole input; the default would skip it and yield a damaged image.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(data->data(), qsizetype(data->size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Leaving before anything is written keeps the three fields together: the width and height are
    // set only along with the bytes they describe.
    if (!decoded)
        return;
    // The string holds binary data and may contain zero bytes, so its size counts, not a
    // terminating zero.
    out.minithumbnailJpeg = decoded.decoded.toStdString();
    out.minithumbnailWidth = intAt(thumbnail, "width");
    out.minithumbnailHeight = intAt(thumbnail, "height");
}

/// The user of a MessageSender; 0 when it is a chat or cannot be read.
std::int64_t senderUserAt(const Json *object, const char *key)
{
    const Json *sender = objectAt(object, key);
    // The type is checked first, so an id is read only from a sender that says it is a user.
    return stringAt(sender, "@type") == "messageSenderUser" ? int64At(sender, "user_id") : 0;
}

// Adds a user id unless it is 0, which is what int64At gives for a missing one. Readers can thus
// pass its result on unchecked, and the list stays empty when no user is known.
void addUser(MessageContent &out, std::int64_t userId)
{
    if (userId != 0)
        out.userIds.push_back(userId);
}

// Rich messages: a list of page blocks whose texts nest (bold in a link in a list of texts). The
// preview needs the first line of text, so the walk stops at the first block that has some and
// gives up on nesting deeper than any real message does.

constexpr int kMaxRichTextDepth = 32;

// Collects the plain text of a nested RichText into `out`, depth first. A node is handled by the
// first shape that fits: "text" as a string is a leaf, "text" as an object wraps another node, and
// "texts" is a list joined in order without separators. For example,
// {"texts":[{"text":"a"},{"text":{"text":"b"}}]} appends "a" and then "b", giving "ab". A node of
// no such shape adds nothing.
void appendRichText(const Json &richText, std::string &out, int depth)
{
    // The walk starts at depth 0, so levels 0 to 32 are read and level 33 is cut off. The limit
    // bounds the recursion and so the stack used; text appended before the cut stays in `out`.
    if (depth > kMaxRichTextDepth || !richText.is_object())
        return;
    // The same key holds a string in a leaf and an object in a wrapper, so the string is tried
    // first and the object next.
    if (const std::string *plain = stringMemberAt(&richText, "text")) {
        out += *plain;
        return;
    }
    if (const Json *inner = objectAt(&richText, "text")) {
        appendRichText(*inner, out, depth + 1);
        return;
    }
    const auto texts = richText.find("texts");
    if (texts != richText.end() && texts->is_array())
        for (const Json &text : *texts)
            appendRichText(text, out, depth + 1);
}

/// The text of the first block that has any: a block's text is its first member that is a
/// RichText (a paragraph's "text", a title's "title", a header's "header", ...).
std::string richMessageText(const Json *richMessage)
{
    if (!richMessage)
        return {};
    const auto blocks = richMessage->find("blocks");
    if (blocks == richMessage->end() || !blocks->is_array())
        return {};
    for (const Json &block : *blocks) {
        if (!block.is_object())
            continue;
        for (const auto &member : block.items()) {
            // Members that are not RichText, such as the block's own "@type" string or a nested
            // photo object, are passed over.
            if (!member.value().is_object() || !stringAt(&member.value(), "@type").starts_with("richText"))
                continue;
            std::string text;
            appendRichText(member.value(), text, 0);
            if (!text.empty())
                return text;
            // Only the block's first RichText counts. If it yields no text, the search goes on
            // with the next block, not with the other members of this one.
            break;
        }
    }
    return {};
}

// The readers: each fills what its kind carries, and may choose between kinds that TDLib keeps in
// one type (a poll or a quiz, a call or a missed call).

using Reader = void (*)(const Json *content, MessageContent &out);

// The key "text" occurs at two levels: the content's "text" is the formattedText object, and that
// object's "text" is the string.
void readText(const Json *c, MessageContent &out)
{
    readFormattedText(objectAt(c, "text"), out);
}
// Used for kinds of which only the caption is kept. It goes into the same fields as a text
// message's text and entities, so both can be read the same way.
void readCaption(const Json *c, MessageContent &out)
{
    readFormattedText(objectAt(c, "caption"), out);
}

/// A photo's size (its largest) and minithumbnail, and its caption.
void readPhoto(const Json *c, MessageContent &out)
{
    readFormattedText(objectAt(c, "caption"), out);
    const Json *photo = objectAt(c, "photo");
    readMinithumbnail(objectAt(photo, "minithumbnail"), out.media);
    const Json *sizes = memberAt(photo, "sizes");
    if (sizes && sizes->is_array())
        for (const Json &size : *sizes) {
            const int width = intAt(&size, "width");
            const int height = intAt(&size, "height");
            // Compares areas and keeps the larger, so the order of the list does not matter: after
            // 90x60 (5400), 800x600 (480000) replaces it, and 320x240 (76800) then does not. The
            // products are taken in 64 bits because two large ints could overflow an int. Of two
            // equal areas the first stays.
            if (std::int64_t(width) * height > std::int64_t(out.media.width) * out.media.height) {
                out.media.width = width;
                out.media.height = height;
            }
        }
}

// Works like readPhoto, but a video states its size itself, so there is no list to choose from.
void readVideo(const Json *c, MessageContent &out)
{
    readFormattedText(objectAt(c, "caption"), out);
    const Json *video = objectAt(c, "video");
    readMinithumbnail(objectAt(video, "minithumbnail"), out.media);
    out.media.width = intAt(video, "width");
    out.media.height = intAt(video, "height");
}

// The emoji goes into the text, not the detail, because kContentTypes reads this message as
// ContentKind::Text. No entities are filled.
void readAnimatedEmoji(const Json *c, MessageContent &out)
{
    out.text = stringAt(c, "emoji");
}

// The caption and the file name are kept apart, as text and detail, so either can be present
// without the other.
void readDocument(const Json *c, MessageContent &out)
{
    readFormattedText(objectAt(c, "caption"), out);
    out.detail = stringAt(objectAt(c, "document"), "file_name");
}

// Fills both detail fields: the title first, the performer second. Each is read on its own, so one
// may be empty while the other is set.
void readAudio(const Json *c, MessageContent &out)
{
    readFormattedText(objectAt(c, "caption"), out);
    const Json *audio = objectAt(c, "audio");
    out.detail = stringAt(audio, "title");
    out.detail2 = stringAt(audio, "performer");
}

// Unlike an animated emoji, a sticker keeps its own kind, and its emoji goes into the detail.
void readSticker(const Json *c, MessageContent &out)
{
    out.detail = stringAt(objectAt(c, "sticker"), "emoji");
}

/// Earlier TDLib builds sent a live location as a messageLocation with a live period.
void readLocation(const Json *c, MessageContent &out)
{
    // The kind is already Location when this runs. A missing period reads as 0 and leaves it so.
    if (int64At(c, "live_period") > 0)
        out.kind = ContentKind::LiveLocation;
}

void readVenue(const Json *c, MessageContent &out)
{
    out.detail = stringAt(objectAt(c, "venue"), "title");
}

void readContact(const Json *c, MessageContent &out)
{
    const Json *contact = objectAt(c, "contact");
    const std::string first = stringAt(contact, "first_name");
    const std::string last = stringAt(contact, "last_name");
    // The space is added only between two names that are both there: "Ann" and "Lee" give "Ann
    // Lee", "Ann" alone gives "Ann" without a trailing space, and two empty names give an empty
    // string.
    out.detail = first.empty() || last.empty() ? first + last : first + ' ' + last;
}

void readDice(const Json *c, MessageContent &out)
{
    out.detail = stringAt(c, "emoji");
}

void readGame(const Json *c, MessageContent &out)
{
    out.detail = stringAt(objectAt(c, "game"), "title");
}

void readPoll(const Json *c, MessageContent &out)
{
    const Json *poll = objectAt(c, "poll");
    // The question is a FormattedText now; older TDLib sent a plain string.
    const std::string *question = stringMemberAt(poll, "question");
    // A null pointer means that the question is not a string, and the object form is then tried.
    // The question's entities are not kept.
    out.detail = question ? *question : formattedTextAt(poll, "question");
    // The kind is Poll on entry, and any type other than a quiz leaves it at that.
    if (stringAt(objectAt(poll, "type"), "@type") == "pollTypeQuiz")
        out.kind = ContentKind::Quiz;
}

void readChecklist(const Json *c, MessageContent &out)
{
    out.detail = formattedTextAt(objectAt(c, "list"), "title");
}

void readInvoice(const Json *c, MessageContent &out)
{
    out.detail = stringAt(objectAt(c, "product_info"), "title");
    // The caption describes the paid media and fills the text, while the product's title stays
    // apart in the detail.
    readFormattedText(objectAt(c, "paid_media_caption"), out);
}

// Picks one of four kinds from two independent facts, so the Call given by kContentTypes is always
// replaced. A video call with the reason callDiscardReasonMissed becomes MissedVideoCall; with any
// other reason it becomes VideoCall.
void readCall(const Json *c, MessageContent &out)
{
    const bool video = boolAt(c, "is_video");
    const bool missed = stringAt(objectAt(c, "discard_reason"), "@type") == "callDiscardReasonMissed";
    out.kind = missed ? (video ? ContentKind::MissedVideoCall : ContentKind::MissedCall)
                      : (video ? ContentKind::VideoCall : ContentKind::Call);
    // Set for missed calls too, so the kind, and not a duration of 0, tells that a call was
    // missed.
    out.number = int64At(c, "duration");
}

// Shared by group calls and ended video chats, which both name the field "duration".
void readDuration(const Json *c, MessageContent &out)
{
    out.number = int64At(c, "duration");
}

// Gives plain text only: the nested formatting is flattened and the entities stay empty.
void readRichMessage(const Json *c, MessageContent &out)
{
    out.text = richMessageText(objectAt(c, "message"));
}

// Serves new groups, renamed chats and upgrades from a basic group, which all carry the title at
// the top level.
void readTitle(const Json *c, MessageContent &out)
{
    out.detail = stringAt(c, "title");
}

void readMemberUserIds(const Json *c, MessageContent &out)
{
    out.userIds = idsAt(c, "member_user_ids");
}
void readInvitedUserIds(const Json *c, MessageContent &out)
{
    out.userIds = idsAt(c, "user_ids");
}
void readUserId(const Json *c, MessageContent &out)
{
    addUser(out, int64At(c, "user_id"));
}
// Shared by an owner who left and an owner who was replaced. If no new owner is named, the id
// reads as 0 and addUser leaves the list empty.
void readNewOwner(const Json *c, MessageContent &out)
{
    addUser(out, int64At(c, "new_owner_user_id"));
}
void readBot(const Json *c, MessageContent &out)
{
    addUser(out, int64At(c, "bot_user_id"));
}

// The number serves as a flag here: 1 when protection is switched on, 0 when it is switched off.
void readProtectedContent(const Json *c, MessageContent &out)
{
    out.number = boolAt(c, "new_has_protected_content") ? 1 : 0;
}

void readAutoDeleteTime(const Json *c, MessageContent &out)
{
    out.number = int64At(c, "message_auto_delete_time");
}
void readBoostCount(const Json *c, MessageContent &out)
{
    out.number = int64At(c, "boost_count");
}
void readTopicName(const Json *c, MessageContent &out)
{
    out.detail = stringAt(c, "name");
}

// The message reports a toggle, so its flag decides the kind both ways; the one listed in
// kContentTypes is always overwritten.
void readTopicClosed(const Json *c, MessageContent &out)
{
    out.kind = boolAt(c, "is_closed") ? ContentKind::ForumTopicClosed : ContentKind::ForumTopicReopened;
}

// Decides both ways as readTopicClosed does, replacing the kind listed in kContentTypes.
void readTopicHidden(const Json *c, MessageContent &out)
{
    out.kind = boolAt(c, "is_hidden") ? ContentKind::GeneralTopicHidden : ContentKind::GeneralTopicUnhidden;
}

void readCustomText(const Json *c, MessageContent &out)
{
    out.detail = stringAt(c, "text");
}
void readScore(const Json *c, MessageContent &out)
{
    out.number = int64At(c, "score");
}
void readInvoiceName(const Json *c, MessageContent &out)
{
    out.detail = stringAt(c, "invoice_name");
}
void readWinnerCount(const Json *c, MessageContent &out)
{
    out.number = int64At(c, "winner_count");
}
void readStarCount(const Json *c, MessageContent &out)
{
    out.number = int64At(c, "star_count");
}
// One TDLib type covers both ways an offer can fail; the kind stays the same and the number tells
// them apart, 1 for an expired offer.
void readOfferExpired(const Json *c, MessageContent &out)
{
    out.number = boolAt(c, "was_expired") ? 1 : 0;
}
void readMessagePrice(const Json *c, MessageContent &out)
{
    out.number = int64At(c, "paid_message_star_count");
}

// -1 means that direct messages are switched off, which leaves 0 for messages that are enabled and
// cost nothing. Enabled with 50 stars gives 50, enabled with 0 gives 0, and disabled gives -1
// whatever the star count says.
void readDirectMessagePrice(const Json *c, MessageContent &out)
{
    out.number = boolAt(c, "is_enabled") ? int64At(c, "paid_message_star_count") : -1;
}

// Keeps how many tasks were marked as done, not which ones.
void readTasksDone(const Json *c, MessageContent &out)
{
    out.number = countAt(c, "marked_as_done_task_ids");
}
void readTasksAdded(const Json *c, MessageContent &out)
{
    out.number = countAt(c, "tasks");
}
void readPollOption(const Json *c, MessageContent &out)
{
    out.detail = formattedTextAt(c, "text");
}
// Only the number of shared users is kept; their ids do not go into userIds.
void readUsersShared(const Json *c, MessageContent &out)
{
    out.number = countAt(c, "users");
}
void readButtonText(const Json *c, MessageContent &out)
{
    out.detail = stringAt(c, "button_text");
}

void readProximityAlert(const Json *c, MessageContent &out)
{
    const std::int64_t traveler = senderUserAt(c, "traveler_id");
    const std::int64_t watcher = senderUserAt(c, "watcher_id");
    // The order carries the meaning: the traveler comes first, the watcher second. The ids are
    // stored only as a pair, because a single one would not show which of the two it is. If either
    // side is a chat, the list stays empty.
    if (traveler != 0 && watcher != 0)
        out.userIds = {traveler, watcher};
    // The distance is stored even when the users are not.
    out.number = int64At(c, "distance");
}

// What kContentTypes holds for each name: the kind to start with and the function that fills in
// the rest.
struct Entry {
    ContentKind kind;
    // Null when the kind says all that is kept of the message; decodeMessageContent checks for it
    // before the call.
    Reader read = nullptr;
};

/// TDLib's MessageContent types, as TDLib 1.8.67 knows them, each with the kind it is read into
/// and what reads its fields. A name not listed here is Unknown.
constexpr std::pair<std::string_view, Entry> kContentTypes[] = {
    {"messageText", {ContentKind::Text, readText}},
    {"messageAnimatedEmoji", {ContentKind::Text, readAnimatedEmoji}},
    {"messageRichMessage", {ContentKind::RichMessage, readRichMessage}},
    {"messageAnimation", {ContentKind::Animation, readCaption}},
    {"messageAudio", {ContentKind::Audio, readAudio}},
    {"messageDocument", {ContentKind::Document, readDocument}},
    {"messagePaidMedia", {ContentKind::PaidMedia, readCaption}},
    {"messagePhoto", {ContentKind::Photo, readPhoto}},
    {"messageSticker", {ContentKind::Sticker, readSticker}},
    {"messageVideo", {ContentKind::Video, readVideo}},
    {"messageVideoNote", {ContentKind::VideoNote}},
    {"messageVoiceNote", {ContentKind::VoiceNote, readCaption}},
    {"messageExpiredPhoto", {ContentKind::ExpiredPhoto}},
    {"messageExpiredVideo", {ContentKind::ExpiredVideo}},
    {"messageExpiredVideoNote", {ContentKind::ExpiredVideoNote}},
    {"messageExpiredVoiceNote", {ContentKind::ExpiredVoiceNote}},
    {"messageLocation", {ContentKind::Location, readLocation}},
    {"messageLiveLocation", {ContentKind::LiveLocation}},
    {"messageVenue", {ContentKind::Venue, readVenue}},
    {"messageContact", {ContentKind::Contact, readContact}},
    {"messageDice", {ContentKind::Dice, readDice}},
    {"messageStakeDice", {ContentKind::Dice}},
    {"messageGame", {ContentKind::Game, readGame}},
    {"messagePoll", {ContentKind::Poll, readPoll}},
    {"messageStory", {ContentKind::Story}},
    {"messageChecklist", {ContentKind::Checklist, readChecklist}},
    {"messageInvoice", {ContentKind::Invoice, readInvoice}},
    {"messageCall", {ContentKind::Call, readCall}},
    {"messageGroupCall", {ContentKind::GroupCall, readDuration}},
    {"messageGiveaway", {ContentKind::Giveaway}},
    {"messageUnsupported", {ContentKind::Unsupported}},
    // Service messages.
    {"messageVideoChatScheduled", {ContentKind::VideoChatScheduled}},
    {"messageVideoChatStarted", {ContentKind::VideoChatStarted}},
    {"messageVideoChatEnded", {ContentKind::VideoChatEnded, readDuration}},
    {"messageInviteVideoChatParticipants", {ContentKind::InvitedToVideoChat, readInvitedUserIds}},
    {"messagePollOptionAdded", {ContentKind::PollOptionAdded, readPollOption}},
    {"messagePollOptionDeleted", {ContentKind::PollOptionDeleted, readPollOption}},
    {"messageBasicGroupChatCreate", {ContentKind::BasicGroupCreated, readTitle}},
    // TDLib sends this for channels too; only the chat's type tells them apart.
    {"messageSupergroupChatCreate", {ContentKind::SupergroupCreated, readTitle}},
    {"messageChatChangeTitle", {ContentKind::TitleChanged, readTitle}},
    {"messageChatChangePhoto", {ContentKind::PhotoChanged}},
    {"messageChatDeletePhoto", {ContentKind::PhotoDeleted}},
    {"messageChatOwnerLeft", {ContentKind::OwnerLeft, readNewOwner}},
    {"messageChatOwnerChanged", {ContentKind::OwnerChanged, readNewOwner}},
    {"messageChatHasProtectedContentToggled", {ContentKind::ProtectedContentToggled, readProtectedContent}},
    {"messageChatHasProtectedContentDisableRequested", {ContentKind::ProtectedContentDisableRequested}},
    {"messageChatAddMembers", {ContentKind::MembersAdded, readMemberUserIds}},
    {"messageChatJoinByLink", {ContentKind::JoinedByLink}},
    {"messageChatJoinByRequest", {ContentKind::JoinedByRequest}},
    {"messageChatDeleteMember", {ContentKind::MemberRemoved, readUserId}},
    {"messageChatUpgradeTo", {ContentKind::UpgradedToSupergroup}},
    {"messageChatUpgradeFrom", {ContentKind::UpgradedFromBasicGroup, readTitle}},
    {"messagePinMessage", {ContentKind::MessagePinned}},
    {"messageScreenshotTaken", {ContentKind::ScreenshotTaken}},
    {"messageChatSetBackground", {ContentKind::BackgroundChanged}},
    {"messageChatSetTheme", {ContentKind::ThemeChanged}},
    {"messageChatSetMessageAutoDeleteTime", {ContentKind::AutoDeleteTimeChanged, readAutoDeleteTime}},
    {"messageChatBoost", {ContentKind::ChatBoosted, readBoostCount}},
    {"messageForumTopicCreated", {ContentKind::ForumTopicCreated, readTopicName}},
    {"messageForumTopicEdited", {ContentKind::ForumTopicEdited, readTopicName}},
    {"messageForumTopicIsClosedToggled", {ContentKind::ForumTopicClosed, readTopicClosed}},
    {"messageForumTopicIsHiddenToggled", {ContentKind::GeneralTopicHidden, readTopicHidden}},
    {"messageSuggestProfilePhoto", {ContentKind::ProfilePhotoSuggested}},
    {"messageSuggestBirthdate", {ContentKind::BirthdateSuggested}},
    {"messageCustomServiceAction", {ContentKind::CustomService, readCustomText}},
    {"messageGameScore", {ContentKind::GameScore, readScore}},
    {"messageManagedBotCreated", {ContentKind::ManagedBotCreated, readBot}},
    {"messagePaymentSuccessful", {ContentKind::PaymentSuccessful, readInvoiceName}},
    {"messagePaymentSuccessfulBot", {ContentKind::PaymentSuccessful}},
    {"messagePaymentRefunded", {ContentKind::PaymentRefunded}},
    {"messageGiftedPremium", {ContentKind::PremiumGifted}},
    {"messagePremiumGiftCode", {ContentKind::PremiumGiftCode}},
    {"messageGiveawayCreated", {ContentKind::GiveawayCreated}},
    {"messageGiveawayCompleted", {ContentKind::GiveawayCompleted, readWinnerCount}},
    {"messageGiveawayWinners", {ContentKind::GiveawayCompleted, readWinnerCount}},
    {"messageGiftedStars", {ContentKind::StarsGifted, readStarCount}},
    {"messageGiftedGrams", {ContentKind::TonGifted}},
    {"messageGiveawayPrizeStars", {ContentKind::GiveawayPrizeStars, readStarCount}},
    {"messageGift", {ContentKind::GiftReceived}},
    {"messageUpgradedGift", {ContentKind::UniqueGift}},
    {"messageRefundedUpgradedGift", {ContentKind::GiftRefunded}},
    {"messageUpgradedGiftPurchaseOffer", {ContentKind::GiftPurchaseOffer}},
    {"messageUpgradedGiftPurchaseOfferRejected", {ContentKind::GiftPurchaseOfferRejected, readOfferExpired}},
    {"messagePaidMessagesRefunded", {ContentKind::PaidMessagesRefunded, readStarCount}},
    {"messagePaidMessagePriceChanged", {ContentKind::PaidMessagePriceChanged, readMessagePrice}},
    {"messageDirectMessagePriceChanged", {ContentKind::DirectMessagePriceChanged, readDirectMessagePrice}},
    {"messageChecklistTasksDone", {ContentKind::ChecklistTasksDone, readTasksDone}},
    {"messageChecklistTasksAdded", {ContentKind::ChecklistTasksAdded, readTasksAdded}},
    {"messageSuggestedPostApprovalFailed", {ContentKind::SuggestedPostApprovalFailed}},
    {"messageSuggestedPostApproved", {ContentKind::SuggestedPostApproved}},
    {"messageSuggestedPostDeclined", {ContentKind::SuggestedPostDeclined}},
    {"messageSuggestedPostPaid", {ContentKind::SuggestedPostPaid}},
    {"messageSuggestedPostRefunded", {ContentKind::SuggestedPostRefunded}},
    {"messageContactRegistered", {ContentKind::ContactRegistered}},
    {"messageUsersShared", {ContentKind::UsersShared, readUsersShared}},
    {"messageChatShared", {ContentKind::ChatShared}},
    {"messageBotWriteAccessAllowed", {ContentKind::BotWriteAccessAllowed}},
    {"messageWebAppDataSent", {ContentKind::WebAppDataSent, readButtonText}},
    {"messageWebAppDataReceived", {ContentKind::WebAppDataSent, readButtonText}},
    {"messagePassportDataSent", {ContentKind::PassportDataShared}},
    {"messagePassportDataReceived", {ContentKind::PassportDataShared}},
    {"messageProximityAlertTriggered", {ContentKind::ProximityAlert, readProximityAlert}},
    {"messageChatAddedToCommunity", {ContentKind::AddedToCommunity}},
    {"messageChatJoinFromCommunity", {ContentKind::JoinedFromCommunity}},
    {"messageChatRemovedFromCommunity", {ContentKind::RemovedFromCommunity}},
};

/// kContentTypes by name.
const std::unordered_map<std::string_view, Entry> &contentTypes()
{
    // Built from the table on the first call, after which a lookup no longer walks the list. The
    // keys view the table's string literals and stay valid. A name must be listed once only: of
    // two entries with the same name just one would be kept, and the standard does not say which.
    static const std::unordered_map<std::string_view, Entry> types(std::begin(kContentTypes), std::end(kContentTypes));
    return types;
}

} // namespace

// Looks the "@type" up in contentTypes, takes the kind found there and lets the entry's reader
// fill the other fields. Content without a type, or with an unlisted one, comes back as a default
// MessageContent. The readers tolerate missing fields, so a known type keeps its kind even if
// nothing else in it can be read.
MessageContent decodeMessageContent(const Json &content)
{
    MessageContent decoded;
    const std::string *type = stringMemberAt(&content, "@type");
    if (!type)
        return decoded;
    const auto &types = contentTypes();
    const auto found = types.find(*type);
    if (found == types.end())
        return decoded;
    // The kind has to be set before the reader runs, because some readers replace it: a quiz
    // starts as Poll and readPoll turns it into Quiz. Set afterwards, it would undo their choice.
    decoded.kind = found->second.kind;
    if (found->second.read)
        found->second.read(&content, decoded);
    return decoded;
}

} // namespace corvelle
