// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/avatars/presentation/avatar_cache.h"

#include "features/telegram/domain/tdlib_exception.h"
#include "support/event_loop.h"
#include "support/fake_telegram_service.h"
#include "support/manual_clock.h"
#include "support/session_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

constexpr FileId kPhotoFile = 31;
constexpr MessageSender kAnnsChat{MessageSender::Kind::Chat, 1};
constexpr MessageSender kAnn{MessageSender::Kind::User, 1};
constexpr MessageSender kBensChat{MessageSender::Kind::Chat, 2};

/// A session with Ann's private chat and Ann herself showing one photo (file 31), and Ben's chat
/// another (32), followed by a cache on a clock of the test's.
struct Photos {
    Photos()
    {
        TelegramChatInfo ann = mainListChat(kAnnsChat.id, "Ann");
        ann.photo = ProfilePhoto{kPhotoFile, std::nullopt};
        service->apply(session_event::NewChat{ann});
        service->apply(session_event::User{TelegramUser{kAnn.id, "Ann", "", ann.photo}});
        TelegramChatInfo ben = mainListChat(kBensChat.id, "Ben");
        ben.photo = ProfilePhoto{32, std::nullopt};
        service->apply(session_event::NewChat{ben});
        QObject::connect(&cache, &AvatarCache::avatarChanged,
                         [this](const MessageSender &owner) { changed.push_back(owner); });
    }

    std::size_t downloadsOf(FileId file) const
    {
        std::size_t count = 0;
        for (const auto &download : service->requestsOf<telegram_request::DownloadFile>())
            count += download.fileId == file ? 1 : 0;
        return count;
    }
    /// A picture of one colour at `name` in the test's folder, for the session's file.
    std::string picture(const QString &name, Qt::GlobalColor color)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path.toStdString();
    }
    void downloading(FileId file) { service->apply(session_event::File{TelegramFile{file, 100, "", true, false}}); }
    void arrived(FileId file, const std::string &path)
    {
        service->apply(session_event::File{TelegramFile{file, 100, path, false, true}});
    }
    static QColor middleOf(const QImage &image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

    std::size_t downloads() const { return downloadsOf(kPhotoFile); }

    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    ManualClock clock;
    AvatarCache cache{service, clock};
    std::vector<MessageSender> changed;
    QTemporaryDir folder;
};

/// Advances the clock by `wait`, then asks for Ann's chat's photo as a row would, and gives back
/// how many downloads have been asked for.
std::size_t askedAfter(Photos &photos, std::chrono::milliseconds wait)
{
    const std::size_t before = photos.downloads();
    photos.changed.clear();
    photos.clock.advance(wait);
    const bool announced = !photos.changed.empty();
    photos.cache.imageOf(kAnnsChat, 96);
    EXPECT_EQ(announced, photos.downloads() > before) << "the rows are told when to ask again";
    return photos.downloads();
}

TEST(AvatarCache, EachFileIsDownloadedOnceAndItsArrivalReportedForEveryOwnerThatShowsIt)
{
    Photos photos;
    // A private chat's photo is its user's: the list's row and the conversation's sender share it.
    for (int paint = 0; paint < 3; ++paint) {
        for (const MessageSender &owner : {kAnnsChat, kAnn}) {
            EXPECT_TRUE(photos.cache.imageOf(owner, 96).isNull());
            EXPECT_TRUE(photos.cache.imageOf(owner, 64).isNull());
        }
    }
    EXPECT_TRUE(photos.cache.imageOf(kBensChat, 96).isNull());
    EXPECT_EQ(photos.downloadsOf(kPhotoFile), 1u);
    EXPECT_EQ(photos.downloadsOf(32), 1u);

    photos.downloading(kPhotoFile);
    EXPECT_TRUE(photos.changed.empty()) << "not there yet";
    photos.arrived(kPhotoFile, photos.picture(QStringLiteral("ann.png"), Qt::red));
    EXPECT_THAT(photos.changed, ::testing::UnorderedElementsAre(kAnnsChat, kAnn)) << "Ben's avatar is unchanged";

    const QImage large = photos.cache.imageOf(kAnnsChat, 96);
    EXPECT_EQ(large.size(), QSize(96, 96));
    EXPECT_EQ(Photos::middleOf(large), QColor(Qt::red));
    EXPECT_EQ(photos.cache.imageOf(kAnn, 64).size(), QSize(64, 64));
    EXPECT_EQ(photos.cache.imageOf(kAnn, 96).cacheKey(), large.cacheKey()) << "read and scaled once for each size";
    EXPECT_EQ(photos.downloadsOf(kPhotoFile), 1u);
    EXPECT_TRUE(photos.cache.imageOf({MessageSender::Kind::User, 99}, 96).isNull()) << "an unknown owner has none";
}

TEST(AvatarCache, TheMinithumbnailStandsInUntilTheFileArrives)
{
    Photos photos;
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(blue.save(&buffer, "JPEG"));
    TelegramChatInfo carl = mainListChat(3, "Carl");
    carl.photo = ProfilePhoto{33, Minithumbnail{4, 4, jpeg.toStdString()}};
    photos.service->apply(session_event::NewChat{carl});
    const MessageSender carlsChat{MessageSender::Kind::Chat, 3};

    const QImage thumbnail = photos.cache.imageOf(carlsChat, 96);
    ASSERT_EQ(thumbnail.size(), QSize(96, 96));
    EXPECT_GT(Photos::middleOf(thumbnail).blue(), 200);
    EXPECT_EQ(photos.downloadsOf(33), 1u) << "the stand-in does not spare the download";

    photos.arrived(33, photos.picture(QStringLiteral("carl.png"), Qt::red));
    EXPECT_THAT(photos.changed, ::testing::ElementsAre(carlsChat));
    EXPECT_EQ(Photos::middleOf(photos.cache.imageOf(carlsChat, 96)), QColor(Qt::red));
}

TEST(AvatarCache, AFailedDownloadIsAskedForAgainAfterAPauseThatGrows)
{
    struct Case {
        const char *name;
        std::function<void(Photos &)> fail;
    };
    const Case cases[] = {
        {"refused by TDLib",
         [](Photos &photos) {
             photos.service->failAll<telegram_request::DownloadFile>(
                 std::make_exception_ptr(TdlibException(400, "FILE_REFERENCE_EXPIRED")));
         }},
        {"stopped short of the file",
         [](Photos &photos) {
             photos.service->answerAll<telegram_request::DownloadFile>(Accepted{});
             photos.downloading(kPhotoFile);
             photos.service->apply(session_event::File{TelegramFile{kPhotoFile, 100, "", false, false}});
         }},
    };
    for (const Case &failure : cases) {
        SCOPED_TRACE(failure.name);
        Photos photos;
        photos.cache.imageOf(kAnnsChat, 96);
        failure.fail(photos);
        ASSERT_TRUE(runUntil([&] { return photos.clock.pendingTimers() > 0; }));
        photos.cache.imageOf(kAnnsChat, 96);
        EXPECT_EQ(photos.downloads(), 1u) << "not on every paint";
        EXPECT_EQ(askedAfter(photos, AvatarCache::kFirstRetryDelay - std::chrono::milliseconds(1)), 1u);
        EXPECT_EQ(askedAfter(photos, std::chrono::milliseconds(1)), 2u);
        EXPECT_THAT(photos.changed, ::testing::ElementsAre(kAnnsChat));

        failure.fail(photos);
        ASSERT_TRUE(runUntil([&] { return photos.clock.pendingTimers() > 0; }));
        EXPECT_EQ(askedAfter(photos, AvatarCache::kFirstRetryDelay), 2u) << "the second pause is twice the first";
        EXPECT_EQ(askedAfter(photos, AvatarCache::kFirstRetryDelay), 3u);

        // A download that comes through ends the failures.
        photos.arrived(kPhotoFile, photos.picture(QStringLiteral("ann.png"), Qt::red));
        EXPECT_EQ(Photos::middleOf(photos.cache.imageOf(kAnnsChat, 96)), QColor(Qt::red));
        EXPECT_EQ(photos.clock.pendingTimers(), 0u);
        photos.service->answerAll<telegram_request::DownloadFile>(Accepted{});
    }
}

TEST(AvatarCache, AFileGoneFromTheDiskIsDownloadedAgain)
{
    Photos photos;
    const std::string path = photos.picture(QStringLiteral("ann.png"), Qt::red);
    photos.arrived(kPhotoFile, path);
    EXPECT_EQ(Photos::middleOf(photos.cache.imageOf(kAnnsChat, 96)), QColor(Qt::red))
        << "downloaded before: read from the disk";
    EXPECT_EQ(photos.downloadsOf(kPhotoFile), 0u);

    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    EXPECT_FALSE(photos.cache.imageOf(kAnnsChat, 96).isNull()) << "what was read stays while it is kept";
    EXPECT_TRUE(photos.cache.imageOf(kAnn, 64).isNull()) << "the session's path names no file";
    EXPECT_EQ(photos.downloadsOf(kPhotoFile), 1u);

    // TDLib took the request but kept the file as downloaded: asked again after the pause only.
    photos.service->answerAll<telegram_request::DownloadFile>(Accepted{});
    ASSERT_TRUE(runUntil([&] { return photos.clock.pendingTimers() > 0; }));
    photos.cache.imageOf(kAnn, 64);
    EXPECT_EQ(photos.downloadsOf(kPhotoFile), 1u);
    photos.clock.advance(AvatarCache::kFirstRetryDelay);
    photos.cache.imageOf(kAnn, 64);
    EXPECT_EQ(photos.downloadsOf(kPhotoFile), 2u);

    photos.downloading(kPhotoFile);
    photos.arrived(kPhotoFile, photos.picture(QStringLiteral("again.png"), Qt::green));
    EXPECT_EQ(Photos::middleOf(photos.cache.imageOf(kAnn, 64)), QColor(Qt::green));
    EXPECT_EQ(Photos::middleOf(photos.cache.imageOf(kAnnsChat, 96)), QColor(Qt::green))
        << "the arrival replaces what was kept";
}

TEST(AvatarCache, ADownloadedFileThatCannotBeReadWhenPaintedIsDownloadedAgain)
{
    // The session still names the file as downloaded, and something is at its path, but no
    // picture can be read from it: the copy was removed and its name taken, or cut short.
    struct Case {
        const char *name;
        std::function<void(const QString &path)> spoil;
    };
    const Case cases[] = {
        {"removed, and a folder made in its place",
         [](const QString &path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QDir().mkpath(path));
         }},
        {"emptied",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         }},
    };
    for (const Case &spoilt : cases) {
        SCOPED_TRACE(spoilt.name);
        Photos photos;
        const std::string path = photos.picture(QStringLiteral("ann.png"), Qt::red);
        photos.arrived(kPhotoFile, path);
        spoilt.spoil(QString::fromStdString(path));

        EXPECT_TRUE(photos.cache.imageOf(kAnnsChat, 96).isNull());
        EXPECT_EQ(photos.downloads(), 1u) << "asked again at once";
        photos.cache.imageOf(kAnnsChat, 96);
        EXPECT_EQ(photos.downloads(), 1u) << "not on every paint";

        // TDLib took the request but kept the file as it was: asked again after the pause.
        photos.service->answerAll<telegram_request::DownloadFile>(Accepted{});
        ASSERT_TRUE(runUntil([&] { return photos.clock.pendingTimers() > 0; }));
        EXPECT_EQ(askedAfter(photos, AvatarCache::kFirstRetryDelay), 2u);

        photos.downloading(kPhotoFile);
        photos.arrived(kPhotoFile, photos.picture(QStringLiteral("again.png"), Qt::green));
        EXPECT_EQ(Photos::middleOf(photos.cache.imageOf(kAnnsChat, 96)), QColor(Qt::green));
        EXPECT_EQ(photos.clock.pendingTimers(), 0u);
        photos.service->answerAll<telegram_request::DownloadFile>(Accepted{});
    }
}

} // namespace
} // namespace corvelle::testing
