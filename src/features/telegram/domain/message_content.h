#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelle {

/// What kind of thing a message holds, one value for each kind that the program tells apart.
/// Kinds that a later TDLib adds read as Unknown.
enum class ContentKind : std::uint8_t {
    Unknown,
    Text,
    Photo,
    Video,
    Animation,
    VoiceNote,
    VideoNote,
    Sticker,
    Document,
    Audio,
    Location,
    LiveLocation,
    Venue,
    Contact,
    Poll,
    Quiz,
    Game,
    Invoice,
    Story,
    Dice,
    Call,
    Giveaway,
    PaidMedia,
    Checklist,
    ExpiredPhoto,
    ExpiredVideo,
    Unsupported,
    // Service messages: what happened in the chat, read as a sentence.
    BasicGroupCreated,
    SupergroupCreated,
    ChannelCreated,
    TitleChanged,
    PhotoChanged,
    PhotoDeleted,
    MembersAdded,
    JoinedByLink,
    JoinedByRequest,
    MemberLeft,
    MemberRemoved,
    MessagePinned,
    ScreenshotTaken,
    ContactRegistered,
    UpgradedToSupergroup,
    UpgradedFromBasicGroup,
    AutoDeleteTimeChanged,
    ForumTopicCreated,
    VideoChatStarted,
    VideoChatEnded,
    VideoChatScheduled,
    InvitedToVideoChat,
    GameScore,
    PaymentSuccessful,
    ThemeChanged,
    BackgroundChanged,
    GiftReceived,
    CustomService,
    OtherService,
};

/// A message's content as the program shows it in a preview: its kind and the few words that
/// the kind carries. Read from TDLib by the telegram layer's data side.
struct MessageContent {
    ContentKind kind = ContentKind::Unknown;
    /// A text message's text, or a media message's caption; plain text.
    std::string text;
    /// What the kind names besides: a sticker's emoji, a document's file name, an audio's title,
    /// a poll's question, a game's or an invoice's title, a venue's title, a contact's name, a
    /// new chat title, a dice's emoji, a custom service message's text.
    std::string detail;
    /// An audio's performer.
    std::string detail2;
    /// The users a service message names (members added or removed).
    std::vector<std::int64_t> userIds;
    /// A number the kind carries: a video chat's duration, an auto-delete time in seconds, a
    /// game score.
    std::int64_t number = 0;

    friend bool operator==(const MessageContent &, const MessageContent &) = default;
};

/// Whether the content is a service message (something that happened in the chat, told as a
/// sentence, rather than something somebody sent).
bool isServiceContent(ContentKind kind);

/// The preview of a message in words, as the chat list shows it: "Photo", "Photo, Harvest day",
/// "Sticker 😀", "Ann joined the group". `senderName` is who sent it ("You" for the user's own);
/// `userName` gives the name of another user that a service message names. Never TDLib's type
/// names; an unknown kind reads "Message".
std::string messagePreview(const MessageContent &content, std::string_view senderName,
                           const std::function<std::string(std::int64_t userId)> &userName);

} // namespace corvelle
