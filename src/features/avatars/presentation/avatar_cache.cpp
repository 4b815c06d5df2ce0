// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/avatars/presentation/avatar_cache.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "features/telegram/application/telegram_providers.h"

#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace corvelle {

namespace {

/// "corvelle.avatars": photos of chats and users. Warnings show; debug lines only when turned on.
Q_LOGGING_CATEGORY(lcAvatars, "corvelle.avatars", QtWarningMsg)

/// The photo of a user or a chat; none for another sender, or one that the session does not know.
const ProfilePhoto *photoOf(const SessionState &state, const MessageSender &owner)
{
    const std::optional<ProfilePhoto> *photo = nullptr;
    if (owner.kind == MessageSender::Kind::User) {
        if (const TelegramUser *user = state.user(owner.id))
            photo = &user->photo;
    } else if (owner.kind == MessageSender::Kind::Chat) {
        if (const TelegramChatInfo *chat = state.chat(owner.id))
            photo = &chat->photo;
    }
    return photo && *photo ? &**photo : nullptr;
}

/// `image` scaled to cover `pixels` on each side; its middle is what an avatar's circle shows.
QImage covering(const QImage &image, int pixels)
{
    return image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

/// The minithumbnail decoded and scaled up smoothly from its few pixels, so blurred as it
/// should be; null without one.
QImage decodeThumbnail(const ProfilePhoto &photo, int pixels)
{
    if (!photo.minithumbnail)
        return {};
    const std::string &jpeg = photo.minithumbnail->jpeg;
    const QImage thumbnail = QImage::fromData(
        QByteArrayView(reinterpret_cast<const uchar *>(jpeg.data()), static_cast<qsizetype>(jpeg.size())), "JPEG");
    return thumbnail.isNull() ? QImage() : covering(thumbnail, pixels);
}

/// The image of that size, made once by `make` and kept in `kept`.
template<typename Make>
QImage keptOrMade(std::vector<std::pair<int, QImage>> &kept, int pixels, Make make)
{
    const auto found =
        std::find_if(kept.begin(), kept.end(), [pixels](const auto &one) { return one.first == pixels; });
    if (found != kept.end())
        return found->second;
    QImage made = make();
    if (!made.isNull())
        kept.emplace_back(pixels, made);
    return made;
}

/// Whether the session has the file downloaded but no image can be read from its local copy:
/// the copy is gone from the disk, or what is left there is not a picture (emptied, cut short).
bool unreadable(const TelegramFile *file)
{
    if (!file || !file->isDownloadingCompleted || file->localPath.empty())
        return false;
    QImageReader reader(QString::fromStdString(file->localPath));
    return !reader.canRead();
}

} // namespace

AvatarCache::AvatarCache(std::shared_ptr<TelegramService> service, Clock &clock, QObject *parent)
    : QObject(parent)
    , _service(std::move(service))
    , _store(_service->session())
    , _clock(clock)
{
    _subscription = _store->subscribe([this](const SessionChange &change, const SessionState &state) {
        if (const auto *file = std::get_if<session_change::File>(&change))
            _fileChanged(file->fileId, state);
    });
}

AvatarCache::~AvatarCache() = default;

QImage AvatarCache::imageOf(const MessageSender &owner, int pixels)
{
    const SessionState &state = _store->state();
    const ProfilePhoto *profilePhoto = photoOf(state, owner);
    if (!profilePhoto)
        return {};
    const FileId fileId = profilePhoto->smallFileId;
    if (fileId <= 0)
        return decodeThumbnail(*profilePhoto, pixels);
    Photo &photo = _photos[fileId];
    if (std::find(photo.owners.begin(), photo.owners.end(), owner) == photo.owners.end())
        photo.owners.push_back(owner);
    if (QImage image = _read(state, fileId, photo, pixels); !image.isNull())
        return image;
    return keptOrMade(photo.thumbnails, pixels, [&] { return decodeThumbnail(*profilePhoto, pixels); });
}

QImage AvatarCache::_read(const SessionState &state, FileId fileId, Photo &photo, int pixels)
{
    return keptOrMade(photo.images, pixels, [&]() -> QImage {
        const TelegramFile *file = state.file(fileId);
        const bool downloaded = file && file->isDownloadingCompleted && !file->localPath.empty();
        if (!downloaded) {
            _ask(fileId, photo);
            return {};
        }
        // TDLib's files may be deleted under it (its storage optimizer, the user), even between
        // a check and the read: whatever cannot be read now is downloaded again.
        const QImage image(QString::fromStdString(file->localPath));
        if (image.isNull()) {
            qCDebug(lcAvatars, "Photo file %d could not be read from the disk; asking for it again", fileId);
            _ask(fileId, photo);
            return {};
        }
        return covering(image, pixels);
    });
}

void AvatarCache::_ask(FileId fileId, Photo &photo)
{
    if (photo.stage == Photo::Stage::Asked)
        return;
    if (photo.stage == Photo::Stage::Failed && _clock.now() < photo.retryAt)
        return;
    photo.stage = Photo::Stage::Asked;
    photo.retry.reset();
    backgroundWork::start(_download(fileId), "Downloading a photo");
}

QCoro::Task<> AvatarCache::_download(FileId fileId)
{
    QPointer<AvatarCache> self(this);
    // The download's progress comes back as the file's updates; the answer only says whether
    // TDLib took the request. The wait holds nothing of the service.
    QCoro::Task<TelegramReply> sent = _service->send(telegram_request::DownloadFile{fileId, 1});
    std::exception_ptr refusal;
    try {
        answerOf(co_await std::move(sent));
    } catch (...) {
        refusal = std::current_exception();
    }
    if (!self)
        co_return;
    if (refusal)
        qCWarning(lcAvatars, "Downloading photo file %d failed: %s", fileId, errorText(refusal).c_str());
    const auto photo = _photos.find(fileId);
    if (photo == _photos.end() || photo->second.stage != Photo::Stage::Asked)
        co_return;
    // Taken, but the local copy still cannot be read: TDLib did not notice it gone or spoilt.
    if (refusal || unreadable(_store->state().file(fileId)))
        _failed(fileId);
}

void AvatarCache::_failed(FileId fileId)
{
    Photo &photo = _photos[fileId];
    photo.stage = Photo::Stage::Failed;
    ++photo.failures;
    const std::chrono::milliseconds delay = std::min<std::chrono::milliseconds>(
        kFirstRetryDelay * (1 << std::min(photo.failures - 1, 8)), kLongestRetryDelay);
    photo.retryAt = _clock.now() + delay;
    photo.retry = _clock.startTimer(delay, [this, fileId] {
        if (const auto found = _photos.find(fileId); found != _photos.end())
            _announce(found->second);
    });
}

void AvatarCache::_fileChanged(FileId fileId, const SessionState &state)
{
    const auto found = _photos.find(fileId);
    const TelegramFile *file = state.file(fileId);
    if (found == _photos.end() || !file)
        return;
    Photo &photo = found->second;
    if (file->isDownloadingCompleted) {
        // Only a download that was waited for changes what is shown; a file that was read from
        // the disk already stays as it was read.
        if (photo.stage == Photo::Stage::Idle)
            return;
        photo.stage = Photo::Stage::Idle;
        photo.failures = 0;
        photo.retry.reset();
        photo.images.clear();
        photo.thumbnails.clear();
        _announce(photo);
    } else if (!file->isDownloadingActive && photo.stage == Photo::Stage::Asked) {
        // The download stopped short of the whole file.
        _failed(fileId);
    }
}

void AvatarCache::_announce(const Photo &photo)
{
    // A copy: a listener may ask for avatars, which may add owners.
    const std::vector<MessageSender> owners = photo.owners;
    for (const MessageSender &owner : owners)
        Q_EMIT avatarChanged(owner);
}

const Provider<std::shared_ptr<AvatarCache>> avatarCacheProvider{[](CreationContext &context) {
    return std::make_shared<AvatarCache>(context.observe(telegramServiceProvider), context.clock());
}};

} // namespace corvelle
