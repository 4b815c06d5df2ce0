#pragma once

#include "features/telegram/domain/telegram_chat.h"

#include <QAbstractListModel>

namespace corvelle {

/// The rows of one loaded chat list, for a list view.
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
        /// minithumbnail; null when there is neither.
        AvatarRole,
        /// One or two letters of the title, for a chat without a photo (QString).
        InitialsRole,
        /// The chat's id (qint64), from which the colour behind the initials is derived.
        ChatIdRole,
    };

    enum OutgoingStatus { NotOutgoing = 0, Sent = 1, Read = 2 };

    explicit ChatListModel(TelegramChatList chats, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const TelegramChat &chat(int row) const { return (*_chats)[row]; }

private:
    TelegramChatList _chats;
};

} // namespace corvelle
