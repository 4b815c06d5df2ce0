#pragma once

#include "features/telegram/domain/session_store.h"

#include <QAbstractListModel>
#include <QImage>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace corvelle {

/// The rows of one chat list as the session store keeps it, for a list view. One long-lived
/// model: it follows the store's changes and applies each as an insert, a move, a removal or a
/// change of the row's data, so that the view keeps its current row, focus and scroll position
/// while other rows move.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        /// The last message in words (QString), without its sender; null without a last message.
        PreviewRole = Qt::UserRole + 1,
        /// Whether there is a last message to preview (bool).
        HasPreviewRole,
        UnreadCountRole,          ///< qint64
        /// In groups, the first name of the last message's sender, shown before the preview
        /// ("Ann: See you"); empty elsewhere (QString).
        PreviewSenderRole,
        /// The draft's text (QString), shown as "Draft: " and the text in place of the preview;
        /// null without a draft.
        DraftRole,
        UnreadMentionCountRole,   ///< int; an "@" badge from 1
        MarkedAsUnreadRole,       ///< bool; a dot
        MutedRole,                ///< bool; the unread badge in a neutral colour
        PinnedRole,               ///< bool; a pin mark
        /// When the last message was sent (QDateTime, local time); invalid without one.
        LastMessageDateRole,
        /// The last message's state when it is the user's own (int, OutgoingStatus).
        OutgoingStatusRole,
        /// The chat's photo (QImage): the downloaded small photo, or until then its blurred
        /// minithumbnail; null when there is neither. Asking for it starts the photo's download
        /// once, so only rows that are painted download theirs.
        AvatarRole,
        /// One or two letters of the title, for a chat without a photo (QString).
        InitialsRole,
        /// The chat's id (qint64), from which the colour behind the initials is derived.
        ChatIdRole,
    };

    enum OutgoingStatus { NotOutgoing = 0, Sent = 1, Read = 2 };

    /// Starts a file's download; called at most once per file by a model.
    using RequestDownload = std::function<void(FileId file)>;

    ChatListModel(std::shared_ptr<SessionStore> store, ChatListRef list, RequestDownload requestDownload,
                  QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ChatId chatIdAt(int row) const;
    /// The row of the chat, or -1 when it is not in this list.
    int rowOf(ChatId chat) const;

private:
    void _apply(const SessionChange &change, const SessionState &state);
    void _changed(ChatId chat, const QList<int> &roles = {});
    QImage _avatar(const TelegramChatInfo &chat) const;

    std::shared_ptr<SessionStore> _store;
    ChatListRef _list;
    RequestDownload _requestDownload;
    /// The chats in their rows, as the view knows them: the store's list after each change that
    /// the model has applied.
    std::vector<ChatId> _rows;
    SessionStore::Subscription _subscription;
    /// The photos that were asked for, by file, and the chats that show them.
    mutable std::unordered_map<FileId, ChatId> _avatarFiles;
    mutable std::unordered_map<FileId, QImage> _avatarImages;
};

} // namespace corvelle
