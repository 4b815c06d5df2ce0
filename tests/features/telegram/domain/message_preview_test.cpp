// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/domain/message_content.h"

#include <gtest/gtest.h>

#include <map>

namespace corvelle {
namespace {

using K = ContentKind;

std::string names(std::int64_t userId)
{
    static const std::map<std::int64_t, std::string> known = {{1, "Ann"}, {2, "Bob"}, {3, "Carol"},
                                                              {4, "Dan"}, {5, "Eve"}, {9, "You"}};
    const auto found = known.find(userId);
    return found != known.end() ? found->second : std::string();
}

struct PreviewCase {
    MessageContent content;
    const char *sender;
    const char *preview;
};

// Media and things sent: a noun, a name after a colon, an emoji after a space, a caption after a
// comma; line breaks and tabs read as spaces.
const PreviewCase kSentCases[] = {
    {{.kind = K::Text, .text = "Hello"}, "Ann", "Hello"},
    {{.kind = K::Text, .text = "  first line\n\nsecond\r\n  third  "}, "Ann", "first line second third"},
    {{.kind = K::Text, .text = "a  b\tc"}, "Ann", "a  b c"},
    {{.kind = K::Text}, "Ann", ""},
    {{.kind = K::Photo}, "Ann", "Photo"},
    {{.kind = K::Photo, .text = "Harvest day"}, "Ann", "Photo, Harvest day"},
    {{.kind = K::Photo, .text = "Harvest\nday"}, "Ann", "Photo, Harvest day"},
    {{.kind = K::Photo, .text = "\n \n"}, "Ann", "Photo"},
    {{.kind = K::Video, .text = "Goal"}, "Ann", "Video, Goal"},
    {{.kind = K::Animation}, "Ann", "GIF"},
    {{.kind = K::VoiceNote}, "Ann", "Voice message"},
    {{.kind = K::VideoNote}, "Ann", "Video message"},
    {{.kind = K::Sticker, .detail = "😀"}, "Ann", "Sticker 😀"},
    {{.kind = K::Sticker}, "Ann", "Sticker"},
    {{.kind = K::Document, .detail = "report.pdf"}, "Ann", "File: report.pdf"},
    {{.kind = K::Document, .text = "Q3 numbers", .detail = "report.pdf"}, "Ann", "File: report.pdf, Q3 numbers"},
    {{.kind = K::Document}, "Ann", "File"},
    {{.kind = K::Audio, .detail = "Yellow", .detail2 = "Coldplay"}, "Ann", "Audio: Coldplay – Yellow"},
    {{.kind = K::Audio, .detail = "Yellow"}, "Ann", "Audio: Yellow"},
    {{.kind = K::Audio, .detail2 = "Coldplay"}, "Ann", "Audio: Coldplay"},
    {{.kind = K::Audio, .text = "for you"}, "Ann", "Audio, for you"},
    {{.kind = K::Location}, "Ann", "Location"},
    {{.kind = K::LiveLocation}, "Ann", "Live location"},
    {{.kind = K::Venue, .detail = "Café Central"}, "Ann", "Location: Café Central"},
    {{.kind = K::Contact, .detail = "Ann Lee"}, "Ann", "Contact: Ann Lee"},
    {{.kind = K::Contact}, "Ann", "Contact"},
    {{.kind = K::Poll, .detail = "Lunch?"}, "Ann", "Poll: Lunch?"},
    {{.kind = K::Poll, .detail = "Lunch\nor dinner?"}, "Ann", "Poll: Lunch or dinner?"},
    {{.kind = K::Quiz, .detail = "2+2?"}, "Ann", "Quiz: 2+2?"},
    {{.kind = K::Game, .detail = "Tetris"}, "Ann", "Game: Tetris"},
    {{.kind = K::Invoice, .detail = "T-shirt"}, "Ann", "Invoice: T-shirt"},
    {{.kind = K::Checklist, .detail = "Groceries"}, "Ann", "Checklist: Groceries"},
    {{.kind = K::Story}, "Ann", "Story"},
    {{.kind = K::Dice, .detail = "🎲"}, "Ann", "Dice 🎲"},
    {{.kind = K::Dice}, "Ann", "Dice"},
    {{.kind = K::Call, .number = 60}, "Ann", "Call"},
    {{.kind = K::VideoCall}, "Ann", "Video call"},
    {{.kind = K::MissedCall}, "Ann", "Missed call"},
    {{.kind = K::MissedVideoCall}, "Ann", "Missed video call"},
    {{.kind = K::GroupCall}, "Ann", "Group call"},
    {{.kind = K::Giveaway}, "Ann", "Giveaway"},
    {{.kind = K::PaidMedia, .text = "Behind the scenes"}, "Ann", "Paid media, Behind the scenes"},
    {{.kind = K::ExpiredPhoto}, "Ann", "Expired photo"},
    {{.kind = K::ExpiredVideo}, "Ann", "Expired video"},
    {{.kind = K::ExpiredVideoNote}, "Ann", "Expired video message"},
    {{.kind = K::ExpiredVoiceNote}, "Ann", "Expired voice message"},
    {{.kind = K::RichMessage, .text = "Weekly\nnews"}, "Ann", "Weekly news"},
    {{.kind = K::RichMessage}, "Ann", "Message"},
    {{.kind = K::Unsupported}, "Ann", "Unsupported message"},
    {{.kind = K::Unknown, .text = "ignored", .detail = "messagePhoto"}, "Ann", "Message"},
};

// Service messages: a sentence with the sender as subject ("You" for the user's own), or a form
// without one when there is no sender.
const PreviewCase kServiceCases[] = {
    {{.kind = K::MembersAdded, .userIds = {1}}, "Ann", "Ann joined the group"},
    {{.kind = K::MembersAdded, .userIds = {9}}, "You", "You joined the group"},
    {{.kind = K::MembersAdded, .userIds = {2}}, "Ann", "Ann added Bob"},
    {{.kind = K::MembersAdded, .userIds = {2, 3}}, "Ann", "Ann added Bob and Carol"},
    {{.kind = K::MembersAdded, .userIds = {2, 3, 4}}, "You", "You added Bob, Carol and Dan"},
    {{.kind = K::MembersAdded, .userIds = {2, 3, 4, 5, 1}}, "Ann", "Ann added Bob, Carol and 3 others"},
    {{.kind = K::MembersAdded, .userIds = {1, 2}}, "Ann", "Ann added Ann and Bob"},
    {{.kind = K::MembersAdded, .userIds = {77}}, "Ann", "Ann added someone"},
    {{.kind = K::MembersAdded, .userIds = {2}}, "", "Bob joined the group"},
    {{.kind = K::MembersAdded}, "Ann", "Ann added members"},
    {{.kind = K::MemberRemoved, .userIds = {2}}, "Ann", "Ann removed Bob"},
    {{.kind = K::MemberRemoved, .userIds = {1}}, "Ann", "Ann left the group"},
    {{.kind = K::MemberRemoved, .userIds = {2}}, "", "Bob was removed from the group"},
    {{.kind = K::MemberLeft}, "Ann", "Ann left the group"},
    {{.kind = K::JoinedByLink}, "Ann", "Ann joined the group via invite link"},
    {{.kind = K::JoinedByRequest}, "Ann", "Ann joined the group"},
    {{.kind = K::PhotoChanged}, "Ann", "Ann changed the group photo"},
    {{.kind = K::PhotoChanged}, "", "Group photo changed"},
    {{.kind = K::PhotoDeleted}, "Ann", "Ann removed the group photo"},
    {{.kind = K::TitleChanged, .detail = "Book club"}, "Ann", "Ann changed the group name to “Book club”"},
    {{.kind = K::TitleChanged, .detail = "Book club"}, "", "Group name changed to “Book club”"},
    {{.kind = K::MessagePinned}, "You", "You pinned a message"},
    {{.kind = K::BasicGroupCreated, .detail = "Book club"}, "Ann", "Ann created the group “Book club”"},
    {{.kind = K::SupergroupCreated, .detail = "News"}, "", "Group “News” created"},
    {{.kind = K::BasicGroupCreated}, "Ann", "Ann created the group"},
    {{.kind = K::ChannelCreated}, "Daily", "Channel created"},
    {{.kind = K::ChannelCreated, .detail = "Daily"}, "", "Channel “Daily” created"},
    {{.kind = K::ScreenshotTaken}, "Ann", "Ann took a screenshot"},
    {{.kind = K::ContactRegistered}, "Ann", "Ann joined Telegram"},
    {{.kind = K::VideoChatStarted}, "Ann", "Ann started a video chat"},
    {{.kind = K::VideoChatScheduled}, "Ann", "Ann scheduled a video chat"},
    {{.kind = K::VideoChatEnded, .number = 3900}, "Ann", "Ann ended the video chat (1 h 5 min)"},
    {{.kind = K::VideoChatEnded, .number = 720}, "", "Video chat ended (12 min)"},
    {{.kind = K::VideoChatEnded, .number = 3600}, "", "Video chat ended (1 h)"},
    {{.kind = K::VideoChatEnded, .number = 45}, "", "Video chat ended (45 s)"},
    {{.kind = K::VideoChatEnded}, "", "Video chat ended"},
    {{.kind = K::InvitedToVideoChat, .userIds = {2, 3}}, "Ann", "Ann invited Bob and Carol to the video chat"},
    {{.kind = K::AutoDeleteTimeChanged, .number = 86400}, "Ann", "Ann set messages to auto-delete after 1 day"},
    {{.kind = K::AutoDeleteTimeChanged, .number = 7 * 86400}, "", "Messages auto-delete after 1 week"},
    {{.kind = K::AutoDeleteTimeChanged, .number = 2678400}, "", "Messages auto-delete after 1 month"},
    {{.kind = K::AutoDeleteTimeChanged, .number = 3 * 86400}, "", "Messages auto-delete after 3 days"},
    {{.kind = K::AutoDeleteTimeChanged, .number = 90}, "", "Messages auto-delete after 90 seconds"},
    {{.kind = K::AutoDeleteTimeChanged}, "Ann", "Ann turned off auto-delete"},
    {{.kind = K::UpgradedToSupergroup}, "Ann", "Ann upgraded the group to a supergroup"},
    {{.kind = K::ForumTopicCreated, .detail = "Ideas"}, "Ann", "Ann created the topic “Ideas”"},
    {{.kind = K::ForumTopicEdited, .detail = "Plans"}, "Ann", "Ann renamed the topic to “Plans”"},
    {{.kind = K::ForumTopicEdited}, "Ann", "Ann changed the topic icon"},
    {{.kind = K::ForumTopicClosed}, "Ann", "Ann closed the topic"},
    {{.kind = K::ForumTopicReopened}, "", "Topic reopened"},
    {{.kind = K::GameScore, .number = 42}, "Ann", "Ann scored 42"},
    {{.kind = K::PaymentSuccessful, .detail = "Gym pass"}, "You", "You paid for “Gym pass”"},
    {{.kind = K::ThemeChanged}, "Ann", "Ann changed the chat theme"},
    {{.kind = K::BackgroundChanged}, "Ann", "Ann changed the chat background"},
    {{.kind = K::GiftReceived}, "Ann", "Ann sent a gift"},
    {{.kind = K::OwnerLeft, .userIds = {2}}, "Ann", "Ann left the group, Bob is the new owner"},
    {{.kind = K::OwnerChanged, .userIds = {2}}, "Ann", "Ann made Bob the owner"},
    {{.kind = K::ProtectedContentToggled, .number = 1}, "Ann", "Ann restricted saving content"},
    {{.kind = K::ProtectedContentToggled}, "Ann", "Ann allowed saving content"},
    {{.kind = K::ChatBoosted, .number = 3}, "Ann", "Ann boosted the chat 3 times"},
    {{.kind = K::ChatBoosted, .number = 1}, "Ann", "Ann boosted the chat"},
    {{.kind = K::StarsGifted, .number = 1}, "Ann", "Ann gifted 1 Star"},
    {{.kind = K::GiveawayCompleted, .number = 3}, "Ann", "Giveaway finished, 3 winners"},
    {{.kind = K::DirectMessagePriceChanged, .number = -1}, "Ann", "Ann turned off direct messages"},
    {{.kind = K::DirectMessagePriceChanged, .number = 10}, "Ann", "Ann set the direct message price to 10 Stars"},
    {{.kind = K::ChecklistTasksDone, .number = 1}, "Ann", "Ann marked a task as done"},
    {{.kind = K::ChecklistTasksAdded, .number = 2}, "", "2 tasks added to the checklist"},
    {{.kind = K::PollOptionAdded, .detail = "Pizza"}, "Ann", "Ann added the option “Pizza” to the poll"},
    {{.kind = K::ProximityAlert, .userIds = {1, 2}, .number = 50}, "Ann", "Ann came within 50 m of Bob"},
    {{.kind = K::ProximityAlert, .number = 50}, "Ann", "Proximity alert"},
    {{.kind = K::PaymentRefunded}, "Ann", "Payment refunded"},
    {{.kind = K::CustomService, .detail = "Something\nhappened"}, "Ann", "Something happened"},
    {{.kind = K::CustomService}, "Ann", "Message"},
    {{.kind = K::OtherService}, "Ann", "Message"},
    // A sender's name is itself kept on one line.
    {{.kind = K::PhotoChanged}, "Ann\nLee", "Ann Lee changed the group photo"},
};

TEST(MessagePreview, SentContentReadsAsItsWords)
{
    for (const auto &c : kSentCases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.content.kind) << ", expected " << c.preview);
        EXPECT_EQ(messagePreview(c.content, c.sender, names), c.preview);
    }
}

TEST(MessagePreview, ServiceMessagesReadAsSentences)
{
    for (const auto &c : kServiceCases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.content.kind) << ", expected " << c.preview);
        EXPECT_EQ(messagePreview(c.content, c.sender, names), c.preview);
    }
}

TEST(MessagePreview, EveryKindHasWordsOfItsOwn)
{
    // No kind the program knows falls through to the words of an unknown one, and none shows a
    // TDLib type name (they all begin with "message") or a line break.
    for (int value = int(K::Text); value <= int(K::CustomService); ++value) {
        const auto kind = ContentKind(value);
        SCOPED_TRACE(value);
        const std::string preview =
            messagePreview(MessageContent{.kind = kind, .text = "t", .detail = "d"}, "Ann", names);
        if (kind != K::RichMessage && kind != K::CustomService && kind != K::Text) {
            EXPECT_NE(preview, "Message");
        }
        EXPECT_EQ(preview.find("message") == 0, false) << preview;
        EXPECT_EQ(preview.find('\n'), std::string::npos) << preview;
    }
}

TEST(MessagePreview, WorksWithoutANameLookup)
{
    EXPECT_EQ(messagePreview({.kind = K::MembersAdded, .userIds = {2}}, "Ann", nullptr), "Ann added someone");
}

TEST(MessageContent, ServiceKindsAreThoseFromGroupCreationOn)
{
    EXPECT_FALSE(isServiceContent(K::Unknown));
    EXPECT_FALSE(isServiceContent(K::Unsupported));
    EXPECT_FALSE(isServiceContent(K::RichMessage));
    EXPECT_TRUE(isServiceContent(K::BasicGroupCreated));
    EXPECT_TRUE(isServiceContent(K::RemovedFromCommunity));
    EXPECT_TRUE(isServiceContent(K::OtherService));
}

} // namespace
} // namespace corvelle
