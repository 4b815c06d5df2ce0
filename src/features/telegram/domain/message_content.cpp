// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/domain/message_content.h"

#include <optional>
#include <utility>

namespace corvelle {

namespace {

/// The text on one line: each run of line breaks, with the blanks around it, reads as one
/// space, a tab as a space; blanks at either end go.
std::string oneLine(std::string_view text)
{
    // Blanks and breaks are only noted when met, and written out when the next visible character
    // arrives. "a \n\n b" gives "a b", since a break outweighs the blanks around it, while "a  b"
    // keeps both its spaces. The loop works on bytes, which suits UTF-8: the bytes of a multi-byte
    // character never equal the ASCII ones tested here.
    std::string line;
    line.reserve(text.size());
    std::size_t pendingBlanks = 0;
    bool pendingBreak = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            pendingBreak = true;
        } else if (c == ' ' || c == '\t') {
            ++pendingBlanks;
        } else {
            // Nothing is written before the first visible character, which drops leading blanks
            // and breaks. Whatever is still pending when the loop ends is never written, which
            // drops the trailing ones.
            if (!line.empty()) {
                if (pendingBreak)
                    line += ' ';
                else
                    line.append(pendingBlanks, ' ');
            }
            pendingBlanks = 0;
            pendingBreak = false;
            line += c;
        }
    }
    return line;
}

/// Media and things sent, read as a noun. Kinds that add a name or an emoji are in the switch
/// below.
constexpr std::pair<ContentKind, const char *> kNouns[] = {
    {ContentKind::Photo, "Photo"},
    {ContentKind::Video, "Video"},
    {ContentKind::Animation, "GIF"},
    {ContentKind::VoiceNote, "Voice message"},
    {ContentKind::VideoNote, "Video message"},
    {ContentKind::Location, "Location"},
    {ContentKind::LiveLocation, "Live location"},
    {ContentKind::Story, "Story"},
    {ContentKind::Call, "Call"},
    {ContentKind::VideoCall, "Video call"},
    {ContentKind::MissedCall, "Missed call"},
    {ContentKind::MissedVideoCall, "Missed video call"},
    {ContentKind::GroupCall, "Group call"},
    {ContentKind::Giveaway, "Giveaway"},
    {ContentKind::PaidMedia, "Paid media"},
    {ContentKind::ExpiredPhoto, "Expired photo"},
    {ContentKind::ExpiredVideo, "Expired video"},
    {ContentKind::ExpiredVideoNote, "Expired video message"},
    {ContentKind::ExpiredVoiceNote, "Expired voice message"},
    {ContentKind::Unsupported, "Unsupported message"},
};

/// Kinds that name something after a colon ("File: report.pdf"); the noun alone without a name.
constexpr std::pair<ContentKind, const char *> kNamed[] = {
    {ContentKind::Document, "File"},   {ContentKind::Venue, "Location"},      {ContentKind::Contact, "Contact"},
    {ContentKind::Poll, "Poll"},       {ContentKind::Quiz, "Quiz"},           {ContentKind::Game, "Game"},
    {ContentKind::Invoice, "Invoice"}, {ContentKind::Checklist, "Checklist"},
};

/// A service message that names nothing but its sender: what the sender did, and what happened
/// when there is no sender to name. A null deed: the sentence never has a subject.
struct Sentence {
    ContentKind kind;
    // Continues the sender's name after one space, so it starts with a lower-case verb and has no
    // full stop.
    const char *deed;
    const char *withoutSender;
};

// ServiceWords::text() searches this table before its switches, so a kind with a row here never
// reaches a case there. Only kinds whose words need no detail, number or user belong here; the
// others need a case in _chatChange, _payment or _activity.
constexpr Sentence kSentences[] = {
    {ContentKind::PhotoChanged, "changed the group photo", "Group photo changed"},
    {ContentKind::PhotoDeleted, "removed the group photo", "Group photo removed"},
    {ContentKind::JoinedByLink, "joined the group via invite link", "New member joined via invite link"},
    {ContentKind::JoinedByRequest, "joined the group", "New member joined the group"},
    {ContentKind::MemberLeft, "left the group", "A member left the group"},
    {ContentKind::MessagePinned, "pinned a message", "Message pinned"},
    {ContentKind::ScreenshotTaken, "took a screenshot", "Screenshot taken"},
    {ContentKind::ContactRegistered, "joined Telegram", "Contact joined Telegram"},
    {ContentKind::UpgradedToSupergroup, "upgraded the group to a supergroup", "Group upgraded to a supergroup"},
    {ContentKind::UpgradedFromBasicGroup, "upgraded the group to a supergroup", "Group upgraded to a supergroup"},
    {ContentKind::VideoChatStarted, "started a video chat", "Video chat started"},
    {ContentKind::VideoChatScheduled, "scheduled a video chat", "Video chat scheduled"},
    {ContentKind::ThemeChanged, "changed the chat theme", "Chat theme changed"},
    {ContentKind::BackgroundChanged, "changed the chat background", "Chat background changed"},
    {ContentKind::GiftReceived, "sent a gift", "Gift"},
    {ContentKind::UniqueGift, "sent a unique gift", "Unique gift"},
    {ContentKind::ProtectedContentDisableRequested, "asked to allow saving content", "Request to allow saving content"},
    {ContentKind::ForumTopicClosed, "closed the topic", "Topic closed"},
    {ContentKind::ForumTopicReopened, "reopened the topic", "Topic reopened"},
    {ContentKind::GeneralTopicHidden, "hid the General topic", "General topic hidden"},
    {ContentKind::GeneralTopicUnhidden, "unhid the General topic", "General topic unhidden"},
    {ContentKind::ProfilePhotoSuggested, "suggested a profile photo", "Profile photo suggested"},
    {ContentKind::BirthdateSuggested, "suggested a birthday", "Birthday suggested"},
    {ContentKind::PremiumGifted, "gifted Telegram Premium", "Telegram Premium gift"},
    {ContentKind::GiveawayCreated, "started a giveaway", "Giveaway started"},
    {ContentKind::TonGifted, "gifted TON", "TON gift"},
    {ContentKind::GiftPurchaseOffer, "offered to buy a gift", "Offer to buy a gift"},
    {ContentKind::ChatShared, "shared a chat", "Chat shared"},
    {ContentKind::BotWriteAccessAllowed, "allowed the bot to send messages", "Bot allowed to send messages"},
    {ContentKind::PassportDataShared, "shared Telegram Passport data", "Telegram Passport data shared"},
    {ContentKind::JoinedFromCommunity, "joined from the community", "New member joined from the community"},
    {ContentKind::PaymentRefunded, nullptr, "Payment refunded"},
    {ContentKind::PremiumGiftCode, nullptr, "Telegram Premium gift code"},
    {ContentKind::GiftRefunded, nullptr, "Gift refunded"},
    {ContentKind::PaidMessagesRefunded, nullptr, "Paid messages refunded"},
    {ContentKind::SuggestedPostApproved, nullptr, "Suggested post approved"},
    {ContentKind::SuggestedPostDeclined, nullptr, "Suggested post declined"},
    {ContentKind::SuggestedPostApprovalFailed, nullptr, "Suggested post approval failed"},
    {ContentKind::SuggestedPostPaid, nullptr, "Suggested post paid"},
    {ContentKind::SuggestedPostRefunded, nullptr, "Suggested post refunded"},
    {ContentKind::AddedToCommunity, nullptr, "Chat added to a community"},
    {ContentKind::RemovedFromCommunity, nullptr, "Chat removed from the community"},
};

// Serves both kNouns and kNamed, whose rows are pairs with the kind first. The result points into
// the constant table, so it stays valid; it is null when no row has the kind, and callers must
// test it.
template<typename Table>
auto findIn(const Table &table, ContentKind kind) -> decltype(&table[0])
{
    for (const auto &row : table)
        if (row.first == kind)
            return &row;
    return nullptr;
}

// A lookup of its own because a Sentence has named members rather than a pair's first and second.
// Null means that the kind needs one of the switches in ServiceWords.
const Sentence *sentenceOf(ContentKind kind)
{
    for (const Sentence &sentence : kSentences)
        if (sentence.kind == kind)
            return &sentence;
    return nullptr;
}

// Puts the text on one line itself, so raw text may be passed; text that is on one line already
// comes out the same. Empty text still yields the pair of quotes.
std::string inQuotes(std::string_view text)
{
    return "“" + oneLine(text) + "”";
}

/// "a task", "2 tasks".
std::string counted(std::int64_t count, std::string_view noun)
{
    // Fits only nouns that take "a" and a plain "s" in the plural. A count of 0 reads as a plural,
    // "0 tasks".
    if (count == 1)
        return "a " + std::string(noun);
    return std::to_string(count) + ' ' + std::string(noun) + 's';
}

/// "1 Star", "100 Stars".
std::string stars(std::int64_t count)
{
    return std::to_string(count) + (count == 1 ? " Star" : " Stars");
}

/// A call's length: "45 s", "12 min", "1 h 5 min".
std::string callLength(std::int64_t seconds)
{
    // Units are cut down, never rounded up: 119 seconds reads "1 min". From an hour on, the
    // minutes are split again: 3900 seconds is 65 minutes, which reads "1 h 5 min", and an exact
    // 3600 reads just "1 h".
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    const std::int64_t minutes = seconds / 60;
    if (minutes < 60)
        return std::to_string(minutes) + " min";
    std::string text = std::to_string(minutes / 60) + " h";
    if (minutes % 60 != 0)
        text += ' ' + std::to_string(minutes % 60) + " min";
    return text;
}

/// An auto-delete time in the largest unit that divides it: "1 day", "2 weeks", "1 month".
std::string period(std::int64_t seconds)
{
    constexpr std::int64_t day = 24 * 60 * 60;
    // A month is 31 days: the auto-delete choices offer 2678400 seconds as "1 month".
    constexpr std::pair<std::int64_t, const char *> units[] = {
        {365 * day, "year"}, {31 * day, "month"}, {30 * day, "month"}, {7 * day, "week"},
        {day, "day"},        {60 * 60, "hour"},   {60, "minute"},
    };
    // The time must be above zero: 0 is divisible by every unit and would read "0 years". The
    // auto-delete case handles zero and less before it calls this.
    for (const auto &[size, unit] : units)
        if (seconds % size == 0) {
            const std::int64_t count = seconds / size;
            return std::to_string(count) + ' ' + unit + (count == 1 ? "" : "s");
        }
    // Reached when not even a minute divides the time, so 90 reads "90 seconds" rather than a
    // rounded minute.
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

/// Words for the service messages, with the sender as subject where there is one.
class ServiceWords {
public:
    // The content and the name lookup are kept by reference, so both must outlive this object;
    // messagePreview uses it as a temporary within one statement. The sender's name is copied on
    // one line, and a name of blanks alone becomes empty, which counts as no sender.
    ServiceWords(const MessageContent &content, std::string_view senderName,
                 const std::function<std::string(std::int64_t userId)> &userName)
        : _content(content)
        , _sender(oneLine(senderName))
        , _userName(userName)
    {
    }

    std::string text() const;

private:
    /// "Ann <deed>", or `withoutSender` when there is no sender.
    std::string _said(std::string_view deed, std::string withoutSender) const
    {
        // Callers build both wordings before the call, whichever is used, so the arguments of both
        // must be valid even when there is a sender.
        return _sender.empty() ? withoutSender : _sender + ' ' + std::string(deed);
    }

    std::string _nameOf(std::int64_t userId) const
    {
        // The lookup may be an empty std::function, and calling one throws, hence the test. A
        // lookup that gives an empty or blank name also ends in "someone", so a sentence never has
        // a gap where a name belongs.
        std::string name = _userName ? oneLine(_userName(userId)) : std::string();
        return name.empty() ? "someone" : name;
    }

    /// "Bob", "Bob and Carol", "Bob, Carol and Dan", "Bob, Carol and 3 others".
    std::string _names(const std::vector<std::int64_t> &userIds) const
    {
        // Needs at least one id, since the code below the first two tests reads the first two
        // entries unchecked. _membersAdded, _memberRemoved and the video chat invitation all deal
        // with an empty list before they call this.
        const std::size_t count = userIds.size();
        if (count == 1)
            return _nameOf(userIds[0]);
        if (count == 2)
            return _nameOf(userIds[0]) + " and " + _nameOf(userIds[1]);
        std::string text = _nameOf(userIds[0]) + ", " + _nameOf(userIds[1]) + " and ";
        // Three ids are all named. From four on, only two are, and the rest are counted: five ids
        // give "Bob, Carol and 3 others". The count here is at least 2, so the plural always fits.
        return count == 3 ? text + _nameOf(userIds[2]) : text + std::to_string(count - 2) + " others";
    }

    /// Whether the one user named is the sender: a member who joined or left by themself.
    bool _namesOnlySender() const
    {
        // The sender is known here only by name, not by id, so the comparison is between names as
        // shown. Both sides have been through oneLine, without which a stray line break would make
        // equal names differ.
        return _content.userIds.size() == 1 && !_sender.empty() && _nameOf(_content.userIds[0]) == _sender;
    }

    // Each takes the content's detail on one line and its number.

    /// The group or channel itself changed: made, renamed, members, owner, settings. Nothing
    /// for another kind.
    std::optional<std::string> _chatChange(const std::string &detail, std::int64_t n) const;
    /// Payments, gifts, giveaways and prices. Nothing for another kind.
    std::optional<std::string> _payment(const std::string &detail, std::int64_t n) const;
    /// What members did in the chat: topics, video chats, games, checklists, polls and the rest;
    /// "Message" for a kind that no words are known for.
    std::string _activity(const std::string &detail, std::int64_t n) const;
    std::string _membersAdded() const;
    std::string _memberRemoved() const;

    // Borrowed from the caller, like _userName; neither is copied.
    const MessageContent &_content;
    std::string _sender;
    const std::function<std::string(std::int64_t userId)> &_userName;
};

// The sender's own joining is tested first, or Ann joining by herself would read "Ann added Ann".
// The empty list comes next because _names cannot take one. With no sender, the members become the
// subject: "Bob and Carol joined the group".
std::string ServiceWords::_membersAdded() const
{
    const auto &ids = _content.userIds;
    if (_namesOnlySender())
        return _sender + " joined the group";
    if (ids.empty())
        return _said("added members", "New members joined the group");
    return _said("added " + _names(ids), _names(ids) + " joined the group");
}

// Follows the same order as _membersAdded: a member who left alone first, then the empty list,
// then the names. A removal of Bob by Ann reads "Ann removed Bob", and "Bob was removed from the
// group" without a sender.
std::string ServiceWords::_memberRemoved() const
{
    const auto &ids = _content.userIds;
    if (_namesOnlySender())
        return _sender + " left the group";
    if (ids.empty())
        return _said("removed a member", "A member left the group");
    return _said("removed " + _names(ids), _names(ids) + " was removed from the group");
}

// Asks the fixed sentences first, then the three switches in turn. An empty optional means "not my
// kind" and passes the question on. _activity has to be last, because it answers for every kind,
// with "Message" at worst.
std::string ServiceWords::text() const
{
    if (const Sentence *sentence = sentenceOf(_content.kind))
        return sentence->deed ? _said(sentence->deed, sentence->withoutSender) : sentence->withoutSender;
    const std::string detail = oneLine(_content.detail);
    const std::int64_t n = _content.number;
    if (std::optional<std::string> text = _chatChange(detail, n))
        return *text;
    if (std::optional<std::string> text = _payment(detail, n))
        return *text;
    return _activity(detail, n);
}

// A kind handled here never reaches _payment or _activity. The default must stay an empty
// optional, since any text would end the search in text() and hide the kinds of the other two.
std::optional<std::string> ServiceWords::_chatChange(const std::string &detail, std::int64_t n) const
{
    const MessageContent &c = _content;
    switch (c.kind) {
    case ContentKind::BasicGroupCreated:
    case ContentKind::SupergroupCreated:
        if (detail.empty())
            return _said("created the group", "Group created");
        return _said("created the group " + inQuotes(detail), "Group " + inQuotes(detail) + " created");
    case ContentKind::ChannelCreated:
        // A channel's creation never names the sender, even when one is given.
        return detail.empty() ? "Channel created" : "Channel " + inQuotes(detail) + " created";
    case ContentKind::TitleChanged:
        return _said("changed the group name to " + inQuotes(detail), "Group name changed to " + inQuotes(detail));
    case ContentKind::MembersAdded:
        return _membersAdded();
    case ContentKind::MemberRemoved:
        return _memberRemoved();
    case ContentKind::AutoDeleteTimeChanged:
        // The number is the time in seconds. Zero or less means off, and stopping here also keeps
        // zero out of period(), which needs a positive time.
        if (n <= 0)
            return _said("turned off auto-delete", "Auto-delete turned off");
        return _said("set messages to auto-delete after " + period(n), "Messages auto-delete after " + period(n));
    // The first user, when there is one, is the new owner and is added to either wording: "Ann
    // left the group, Bob is the new owner".
    case ContentKind::OwnerLeft: {
        const std::string left = _said("left the group", "The owner left the group");
        return c.userIds.empty() ? left : left + ", " + _nameOf(c.userIds[0]) + " is the new owner";
    }
    case ContentKind::OwnerChanged:
        if (c.userIds.empty())
            return _said("changed the owner", "Owner changed");
        return _said("made " + _nameOf(c.userIds[0]) + " the owner", _nameOf(c.userIds[0]) + " is the new owner");
    case ContentKind::ProtectedContentToggled:
        // The number serves as a flag here: anything but 0 means that saving is restricted.
        return n ? _said("restricted saving content", "Saving content restricted")
                 : _said("allowed saving content", "Saving content allowed");
    case ContentKind::ChatBoosted:
        // A count of 1 and a missing count read alike, without a number, so "1 times" never
        // appears.
        if (n > 1)
            return _said("boosted the chat " + std::to_string(n) + " times",
                         "Chat boosted " + std::to_string(n) + " times");
        return _said("boosted the chat", "Chat boosted");
    default:
        return std::nullopt;
    }
}

// Has the same contract as _chatChange: an empty optional sends the kind on to _activity. What the
// number means depends on the case: winners, Stars, or a flag.
std::optional<std::string> ServiceWords::_payment(const std::string &detail, std::int64_t n) const
{
    switch (_content.kind) {
    case ContentKind::PaymentSuccessful:
        if (detail.empty())
            return _said("made a payment", "Payment made");
        return _said("paid for " + inQuotes(detail), "Payment for " + inQuotes(detail));
    case ContentKind::GiveawayCompleted:
        // Without a positive number the winners are left out, rather than reported as "0 winners".
        return n > 0 ? "Giveaway finished, " + std::to_string(n) + (n == 1 ? " winner" : " winners")
                     : "Giveaway finished";
    case ContentKind::GiveawayPrizeStars:
        return (n > 0 ? stars(n) : std::string("Stars")) + " won in a giveaway";
    case ContentKind::StarsGifted:
        return n > 0 ? _said("gifted " + stars(n), "Gift of " + stars(n)) : _said("gifted Stars", "Gift of Stars");
    case ContentKind::GiftPurchaseOfferRejected:
        // Another flag: anything but 0 means that the offer ran out, and 0 that it was turned
        // down.
        return n ? "Offer to buy a gift expired" : "Offer to buy a gift declined";
    case ContentKind::PaidMessagePriceChanged:
        if (n <= 0)
            return _said("made messages free", "Messages are free");
        return _said("set the message price to " + stars(n), "Message price set to " + stars(n));
    case ContentKind::DirectMessagePriceChanged:
        // Negative and zero differ here, unlike in the message price above: below zero the direct
        // messages are off, at zero they are on and free, and above zero the number is the price
        // in Stars.
        if (n < 0)
            return _said("turned off direct messages", "Direct messages turned off");
        if (n == 0)
            return _said("turned on free direct messages", "Direct messages are free");
        return _said("set the direct message price to " + stars(n), "Direct message price set to " + stars(n));
    default:
        return std::nullopt;
    }
}

// The last stop for service kinds, so it returns a plain string and its default has to give words.
std::string ServiceWords::_activity(const std::string &detail, std::int64_t n) const
{
    const MessageContent &c = _content;
    switch (c.kind) {
    case ContentKind::ForumTopicCreated:
        if (detail.empty())
            return _said("created a topic", "Topic created");
        return _said("created the topic " + inQuotes(detail), "Topic " + inQuotes(detail) + " created");
    case ContentKind::ForumTopicEdited:
        // An empty detail means that the name did not change, so the edit is told as one of the
        // icon.
        if (detail.empty())
            return _said("changed the topic icon", "Topic icon changed");
        return _said("renamed the topic to " + inQuotes(detail), "Topic renamed to " + inQuotes(detail));
    case ContentKind::VideoChatEnded: {
        // Built once because it ends both wordings: 3900 seconds gives " (1 h 5 min)". A length of
        // zero or less leaves no empty brackets behind.
        const std::string length = n > 0 ? " (" + callLength(n) + ')' : std::string();
        return _said("ended the video chat" + length, "Video chat ended" + length);
    }
    case ContentKind::InvitedToVideoChat:
        if (c.userIds.empty())
            return _said("invited members to the video chat", "Members invited to the video chat");
        return _said("invited " + _names(c.userIds) + " to the video chat",
                     _names(c.userIds) + " invited to the video chat");
    case ContentKind::GameScore:
        return _said("scored " + std::to_string(n), "New score: " + std::to_string(n));
    case ContentKind::ManagedBotCreated:
        if (c.userIds.empty())
            return _said("created a bot", "Bot created");
        // The bot is named through its user id, like a member, so it reads "someone" when the
        // lookup has no name for it.
        return _said("created the bot " + _nameOf(c.userIds[0]), "Bot " + _nameOf(c.userIds[0]) + " created");
    case ContentKind::ChecklistTasksDone:
        // No positive number means that tasks were unmarked, so this case tells of both
        // directions. A number of 2 reads "marked 2 tasks as done".
        if (n <= 0)
            return _said("marked tasks as not done", "Tasks marked as not done");
        return _said("marked " + counted(n, "task") + " as done", counted(n, "task") + " marked as done");
    case ContentKind::ChecklistTasksAdded:
        return _said("added " + counted(n, "task") + " to the checklist",
                     counted(n, "task") + " added to the checklist");
    case ContentKind::PollOptionAdded:
        return _said("added the option " + inQuotes(detail) + " to the poll",
                     "Option " + inQuotes(detail) + " added to the poll");
    case ContentKind::PollOptionDeleted:
        return _said("removed the option " + inQuotes(detail) + " from the poll",
                     "Option " + inQuotes(detail) + " removed from the poll");
    case ContentKind::UsersShared:
        // The count comes from the number, not from the list of user ids, and no user is named.
        if (n > 1)
            return _said("shared " + std::to_string(n) + " users", std::to_string(n) + " users shared");
        return _said("shared a user", "User shared");
    case ContentKind::WebAppDataSent:
        return detail.empty() ? "Data sent from a web app" : "Data sent from " + inQuotes(detail);
    case ContentKind::ProximityAlert:
        // The sentence needs exactly two users: the first came near the second, and the number is
        // the distance in metres. The order of the ids must be kept, or the roles swap. The sender
        // plays no part.
        if (c.userIds.size() != 2)
            return "Proximity alert";
        return _nameOf(c.userIds[0]) + " came within " + std::to_string(n) + " m of " + _nameOf(c.userIds[1]);
    case ContentKind::CustomService:
        // The detail is the whole sentence here, so it gets neither a sender nor quotes.
        return detail.empty() ? "Message" : detail;
    default:
        return "Message";
    }
}

/// "Photo" or "Photo, Harvest day".
std::string withCaption(std::string label, std::string_view caption)
{
    // The caption is put on one line before the test, so one made of blanks or line breaks alone
    // adds no stray comma. withName and withEmoji below work alike.
    const std::string line = oneLine(caption);
    return line.empty() ? label : label + ", " + line;
}

/// "File" or "File: report.pdf".
std::string withName(std::string label, std::string_view name)
{
    const std::string line = oneLine(name);
    return line.empty() ? label : label + ": " + line;
}

/// "Sticker" or "Sticker 😀".
std::string withEmoji(std::string label, std::string_view emoji)
{
    const std::string line = oneLine(emoji);
    return line.empty() ? label : label + ' ' + line;
}

/// "Performer – Title", or whichever of the two there is.
std::string audioName(const MessageContent &content)
{
    // The title is in detail and the performer in detail2.
    const std::string title = oneLine(content.detail);
    const std::string performer = oneLine(content.detail2);
    // At least one of the two is empty here, so joining them gives the other one alone, or an
    // empty string when both are. withName then leaves just "Audio".
    if (title.empty() || performer.empty())
        return performer + title;
    return performer + " – " + title;
}

} // namespace

bool isServiceContent(ContentKind kind)
{
    // Relies on the order of the enum: BasicGroupCreated and each kind declared after it count as
    // service messages. A new kind for ordinary content has to be declared before it, or
    // messagePreview would hand it to ServiceWords and never look in the tables of nouns.
    return kind >= ContentKind::BasicGroupCreated;
}

std::string messagePreview(const MessageContent &content, std::string_view senderName,
                           const std::function<std::string(std::int64_t userId)> &userName)
{
    // Service kinds leave here, so the sender's name and the lookup have no effect on ordinary
    // content; a caller who wants "Ann: Photo" must add the name itself.
    if (isServiceContent(content.kind))
        return ServiceWords(content, senderName, userName).text();

    switch (content.kind) {
    case ContentKind::Text:
        // An empty text gives an empty preview here, while the rich message below falls back to
        // "Message".
        return oneLine(content.text);
    case ContentKind::RichMessage: {
        std::string line = oneLine(content.text);
        return line.empty() ? "Message" : line;
    }
    case ContentKind::Sticker:
        return withEmoji("Sticker", content.detail);
    case ContentKind::Dice:
        return withEmoji("Dice", content.detail);
    case ContentKind::Audio:
        // The name goes on before the caption. The title "Song" by "Band" with the caption "Live"
        // reads "Audio: Band – Song, Live".
        return withCaption(withName("Audio", audioName(content)), content.text);
    // The remaining kinds follow a common pattern and are looked up in the two tables below. A
    // kind handled in this switch would never be found there, so a row for it would have no
    // effect.
    default:
        break;
    }
    if (const auto *noun = findIn(kNouns, content.kind))
        return withCaption(noun->second, content.text);
    // Only these kinds show their detail. A document "report.pdf" with the caption "Draft" reads
    // "File: report.pdf, Draft".
    if (const auto *named = findIn(kNamed, content.kind))
        return withCaption(withName(named->second, content.detail), content.text);
    // A kind with neither a case nor a row still gets words, so a new one shows as "Message" until
    // it has its own.
    return "Message";
}

} // namespace corvelle
