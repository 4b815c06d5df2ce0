// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/scope/clock.h"
#include "core/scope/provider.h"
#include "features/telegram/domain/session_store.h"
#include "features/telegram/domain/telegram_service.h"

#include <QImage>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <unordered_map>
#include <vector>

namespace corvelle {

/// The photos of chats and users as their avatars show them, for every screen of the program.
/// Each photo's file is downloaded once, however many rows and screens show it, and read and
/// scaled once for each size asked for; until it has arrived, its minithumbnail stands in. Asking
/// for an avatar starts its download, so that only what is painted is downloaded.
///
/// A download that TDLib refuses, or that stops without its file, is asked for again after a
/// pause that doubles with each failure, and so is a file whose local copy cannot be read when
/// painted (gone from the disk, or emptied): when the pause is over, the owners that showed it are reported as changed, so that the
/// rows still on screen ask again. Main thread only.
class AvatarCache : public QObject {
    Q_OBJECT

public:
    /// The pause after a first failed download; each further failure doubles it, up to
    /// kLongestRetryDelay.
    static constexpr std::chrono::milliseconds kFirstRetryDelay{10'000};
    static constexpr std::chrono::milliseconds kLongestRetryDelay{10 * 60'000};

    /// Follows the service's session and downloads through the service; pauses are kept on
    /// `clock`.
    explicit AvatarCache(std::shared_ptr<TelegramService> service, Clock &clock = realClock(),
                         QObject *parent = nullptr);
    ~AvatarCache() override;

    /// The photo of `owner` (a user, or a chat: one in a list, or one that posts in a
    /// conversation), scaled to cover `pixels` on each side: the downloaded photo, or until then
    /// its blurred minithumbnail; null when it has no photo, or neither yet.
    QImage imageOf(const MessageSender &owner, int pixels);
    /// The photo of a chat, as imageOf gives it.
    QImage chatImage(ChatId chat, int pixels) { return imageOf({MessageSender::Kind::Chat, chat}, pixels); }

Q_SIGNALS:
    /// What imageOf gives for `owner` has changed: its photo arrived, or it may be asked for
    /// again. Only for owners whose avatar was asked for.
    void avatarChanged(corvelle::MessageSender owner);

private:
    /// One photo's file: where its download stands, whose avatar it is, and its images.
    struct Photo {
        enum class Stage : std::uint8_t { Idle, Asked, Failed };
        Stage stage = Stage::Idle;
        int failures = 0;
        std::chrono::milliseconds retryAt{0};
        std::unique_ptr<ClockTimer> retry;
        std::vector<MessageSender> owners;
        /// The file as read, and the minithumbnail as decoded, by size: one or two sizes each.
        std::vector<std::pair<int, QImage>> images;
        std::vector<std::pair<int, QImage>> thumbnails;
    };

    QImage _read(const SessionState &state, FileId fileId, Photo &photo, int pixels);
    void _ask(FileId fileId, Photo &photo);
    QCoro::Task<> _download(FileId fileId);
    void _failed(FileId fileId);
    void _fileChanged(FileId fileId, const SessionState &state);
    void _announce(const Photo &photo);

    std::shared_ptr<TelegramService> _service;
    std::shared_ptr<SessionStore> _store;
    Clock &_clock;
    SessionStore::Subscription _subscription;
    std::unordered_map<FileId, Photo> _photos;
};

/// The one AvatarCache of the scope, which the chat list and the conversation share.
extern const Provider<std::shared_ptr<AvatarCache>> avatarCacheProvider;

} // namespace corvelle
