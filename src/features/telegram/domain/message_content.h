// SPDX-License-Identifier: GPL-3.0-or-later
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
    ExpiredVideoNote,
    ExpiredVoiceNote,
    VideoCall,
    MissedCall,
    MissedVideoCall,
    GroupCall,
    /// A message laid out in blocks (headings, paragraphs); `text` holds its first line of text.
    RichMessage,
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
    UniqueGift,
    OwnerLeft,
    OwnerChanged,
    ProtectedContentToggled,
    ProtectedContentDisableRequested,
    ChatBoosted,
    ForumTopicEdited,
    ForumTopicClosed,
    ForumTopicReopened,
    GeneralTopicHidden,
    GeneralTopicUnhidden,
    ProfilePhotoSuggested,
    BirthdateSuggested,
    ManagedBotCreated,
    PaymentRefunded,
    PremiumGifted,
    PremiumGiftCode,
    GiveawayCreated,
    GiveawayCompleted,
    GiveawayPrizeStars,
    StarsGifted,
    TonGifted,
    GiftRefunded,
    GiftPurchaseOffer,
    GiftPurchaseOfferRejected,
    PaidMessagesRefunded,
    PaidMessagePriceChanged,
    DirectMessagePriceChanged,
    ChecklistTasksDone,
    ChecklistTasksAdded,
    SuggestedPostApproved,
    SuggestedPostDeclined,
    SuggestedPostApprovalFailed,
    SuggestedPostPaid,
    SuggestedPostRefunded,
    PollOptionAdded,
    PollOptionDeleted,
    UsersShared,
    ChatShared,
    BotWriteAccessAllowed,
    WebAppDataSent,
    PassportDataShared,
    ProximityAlert,
    AddedToCommunity,
    JoinedFromCommunity,
    RemovedFromCommunity,
    CustomService,
    OtherService,
};

/// What a stretch of a message's text is: a style, or something the text names.
enum class TextEntityKind : std::uint8_t {
    Bold,
    Italic,
    Underline,
    Strikethrough,
    /// Hidden until the reader reveals it.
    Spoiler,
    /// Inline code, in a monospace font.
    Code,
    /// A block of code (`argument` holds its language, if TDLib gave one), in a monospace font.
    Pre,
    BlockQuote,
    /// A link whose target is the text itself.
    Url,
    /// A link whose target (`argument`) differs from its text.
    TextUrl,
    EmailAddress,
    PhoneNumber,
    /// "@name".
    Mention,
    /// A user named by their id (`userId`), for users without a username.
    MentionName,
    Hashtag,
    Cashtag,
    BotCommand,
    BankCardNumber,
    /// A custom emoji; its text is the emoji it stands for.
    CustomEmoji,
    MediaTimestamp,
    DateTime,
};

/// A stretch of text with a meaning: `offset` and `length` count UTF-16 code units, as TDLib
/// counts them (and as QString does).
struct TextEntity {
    int offset = 0;
    int length = 0;
    TextEntityKind kind = TextEntityKind::Bold;
    /// A TextUrl's target, or a Pre block's language.
    std::string argument;
    /// A MentionName's user.
    std::int64_t userId = 0;

    friend bool operator==(const TextEntity &, const TextEntity &) = default;
};

/// The size of a photo or a video, and the tiny blurred image that stands in for it until it is
/// downloaded.
struct MediaPreview {
    int width = 0;
    int height = 0;
    /// A JPEG of a few dozen pixels a side; empty when TDLib sent none.
    std::string minithumbnailJpeg;
    int minithumbnailWidth = 0;
    int minithumbnailHeight = 0;

    friend bool operator==(const MediaPreview &, const MediaPreview &) = default;
};

/// A message's content as the program shows it in a preview: its kind and the few words that
/// the kind carries. Read from TDLib by the telegram layer's data side.
struct MessageContent {
    ContentKind kind = ContentKind::Unknown;
    /// A text message's text, or a media message's caption; plain text.
    std::string text;
    /// The styles and links of `text`, in TDLib's order (by offset).
    std::vector<TextEntity> entities;
    /// A photo's or a video's size and stand-in image; zero for other kinds.
    MediaPreview media;
    /// What the kind names besides: a sticker's emoji, a document's file name, an audio's title,
    /// a poll's question, a game's, an invoice's or a checklist's title, a venue's title, a
    /// contact's name, a new chat or topic title, a dice's emoji, a poll option's text, a paid
    /// invoice's name, a web app button's text, a custom service message's text.
    std::string detail;
    /// An audio's performer.
    std::string detail2;
    /// The users a service message names: members added or removed, users invited to a video
    /// chat, the new owner, the bot created, the two users of a proximity alert (who came near,
    /// then whom).
    std::vector<std::int64_t> userIds;
    /// A number the kind carries: a call's or a video chat's duration in seconds, an auto-delete
    /// time in seconds (0: off), a game score, a boost count, a giveaway's winners, Stars gifted
    /// or won, tasks marked as done or added, users shared, a proximity alert's distance in
    /// metres, a price in Stars (for direct messages -1 when they are turned off), 1 when saving
    /// content became restricted or a gift offer expired rather than being declined.
    std::int64_t number = 0;

    friend bool operator==(const MessageContent &, const MessageContent &) = default;
};

/// Whether the content is a service message (something that happened in the chat, told as a
/// sentence, rather than something somebody sent).
bool isServiceContent(ContentKind kind);

/// The preview of a message in words, as the chat list shows it, on one line (line breaks in
/// texts and captions read as spaces). The forms:
/// - a text message is its text;
/// - media is a noun, then the caption after a comma: "Photo", "Photo, Harvest day", "GIF",
///   "Voice message", "Video message", "Location", "Live location", "Story";
/// - a kind that names something puts the name after a colon: "File: report.pdf",
///   "Audio: Performer – Title", "Contact: Ann Lee", "Location: Café Central" (a venue),
///   "Poll: Lunch?", "Quiz: …", "Game: …", "Invoice: …", "Checklist: …"; without a name the
///   noun stands alone ("File");
/// - an emoji follows its noun after a space: "Sticker 😀", "Dice 🎲";
/// - a service message is a sentence with the sender as subject: "Ann joined the group",
///   "Ann added Bob and Carol", "You pinned a message"; without a sender, a form without a
///   subject ("Group photo changed").
/// `senderName` is who sent it ("You" for the user's own); `userName` gives the name of another
/// user that a service message names. A member added or removed whose name is the sender's
/// joined or left by themself. Never TDLib's type names; an unknown kind reads "Message".
std::string messagePreview(const MessageContent &content, std::string_view senderName,
                           const std::function<std::string(std::int64_t userId)> &userName);

} // namespace corvelle
