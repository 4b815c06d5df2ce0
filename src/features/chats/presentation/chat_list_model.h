// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/avatars/presentation/avatar_cache.h"
#include "features/chats/presentation/chat_list_loader.h"
#include "features/telegram/domain/session_store.h"

#include <QAbstractListModel>
#include <QImage>

#include <memory>
#include <vector>

namespace corvelle {

/// The rows of one chat list as the session store keeps it, for a list view. One long-lived
/// model: it follows the store's changes and applies each as an insert, a move, a removal or a
/// change of the row's data, so that the view keeps its current row, focus and scroll position
/// while other rows move. The main list's model may lead with a row that stands for the archive
/// (setArchiveRow), shown while the archive has chats.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr const char *kArchiveTitle = "Archived chats";
    /// How large a row's photo is asked for: twice the avatar's size, for screens at scale 2.
    static constexpr int kAvatarPixels = 96;

    enum Role {
        /// The last message in words (QString), without its sender; null without a last message.
        PreviewRole = Qt::UserRole + 1,
        /// Whether there is a last message to preview (bool).
        HasPreviewRole,
        UnreadCountRole, ///< qint64
        /// In groups, the first name of the last message's sender, shown before the preview
        /// ("Ann: See you"); empty elsewhere (QString).
        PreviewSenderRole,
        /// The draft's text (QString), shown as "Draft: " and the text in place of the preview;
        /// null without a draft.
        DraftRole,
        UnreadMentionCountRole, ///< int; an "@" badge from 1
        MarkedAsUnreadRole,     ///< bool; a dot
        MutedRole,              ///< bool; the unread badge in a neutral colour
        PinnedRole,             ///< bool; a pin mark
        /// When the last message was sent (QDateTime, local time); invalid without one.
        LastMessageDateRole,
        /// The last message's state when it is the user's own (int, OutgoingStatus).
        OutgoingStatusRole,
        /// The chat's photo (QImage) from the model's AvatarCache: the downloaded small photo,
        /// or until then its blurred minithumbnail; null when there is neither, or no cache.
        /// Asking for it starts the photo's download, so only rows that are painted download
        /// theirs.
        AvatarRole,
        /// One or two letters of the title, for a chat without a photo (QString).
        InitialsRole,
        /// The chat's id (qint64), from which the colour behind the initials is derived.
        ChatIdRole,
        /// Whether the row is the one that opens the archive (bool). It has a title, a preview
        /// (the first archived chats' titles) and as its unread count the archive's unread chats.
        ArchiveRowRole,
        /// Where the preview matches a search (TextMatches, search_highlight.h), marked when the
        /// row is painted; none in a chat list.
        MatchRangesRole,
    };

    enum OutgoingStatus { NotOutgoing = 0, Sent = 1, Read = 2 };

    /// `avatars` gives the rows' photos; without it, rows have none.
    ChatListModel(std::shared_ptr<SessionStore> store, ChatListRef list, std::shared_ptr<AvatarCache> avatars,
                  QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// The chat of a row; 0 for the archive's row.
    ChatId chatIdAt(int row) const;
    /// The row of the chat, or -1 when it is not in this list.
    int rowOf(ChatId chat) const;

    /// Leads the rows with the archive's row while the archive has chats: while the store knows
    /// an archived chat, or TDLib counts some in the archive.
    void setArchiveRow(bool shown);
    bool isArchiveRow(int row) const { return _lead == 1 && row == 0; }
    /// The archive's row, or -1 when it is not shown.
    int archiveRow() const { return _lead == 1 ? 0 : -1; }

    /// Lets the model load its list from `service` (whose session is the model's store), a page
    /// at a time as the view asks (canFetchMore, fetchMore), with the retries of failed loads
    /// timed by `clock`. Without it the model shows what the store holds and loads nothing.
    void loadFrom(std::shared_ptr<TelegramService> service, Clock &clock);
    /// How far the list is loaded, and how its loads end; null until loadFrom.
    ChatListLoader *loader() const { return _loader; }
    /// Whether TDLib may have more chats of the list: false once it has said that all are there,
    /// or its loads failed, and for a model that loads nothing.
    bool canFetchMore(const QModelIndex &parent) const override;
    /// Asks TDLib for the list's next chats (the first ones too), unless a load is on its way.
    void fetchMore(const QModelIndex &parent) override;

private:
    void _apply(const SessionChange &change, const SessionState &state);
    void _changed(ChatId chat, const QList<int> &roles = {});
    QVariant _archiveData(int role) const;
    /// Shows, hides or updates the archive's row after a change to the archive.
    void _archiveChanged();

    std::shared_ptr<SessionStore> _store;
    ChatListRef _list;
    /// The chats in their rows, as the view knows them: the store's list after each change that
    /// the model has applied.
    std::vector<ChatId> _rows;
    SessionStore::Subscription _subscription;
    std::shared_ptr<AvatarCache> _avatars;
    bool _archiveRowWanted = false;
    /// 1 while the archive's row leads the rows, else 0.
    int _lead = 0;
    ChatListLoader *_loader = nullptr;
};

/// What a row shows of `chat` for `role`, any of ChatListModel's roles but AvatarRole and
/// ArchiveRowRole; `list` is the list the row is in, for its pin (none for a row of no list).
QVariant chatRowData(const SessionState &state, const TelegramChatInfo &chat, const ChatListRef *list, int role);

} // namespace corvelle
