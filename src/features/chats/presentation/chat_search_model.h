// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/chats/presentation/chat_list_model.h"

#include <QAbstractListModel>
#include <QString>

#include <memory>
#include <vector>

namespace corvelle {

/// One row of the chat search's results: a chat, or the heading over the chats that the server
/// found.
struct ChatSearchRow {
    enum class Kind : std::uint8_t { Chat, GlobalHeading };
    Kind kind = Kind::Chat;
    ChatId chatId = 0;

    friend bool operator==(const ChatSearchRow &, const ChatSearchRow &) = default;
};

/// The search's rows from its three sources, each in its own order: the loaded chats whose
/// titles match, then the chats that TDLib found among those it knows, then (under the heading)
/// those that the server found. A chat shows once, where it first comes; the heading shows only
/// over at least one chat.
std::vector<ChatSearchRow> mergeChatSearchResults(const std::vector<ChatId> &loaded, const std::vector<ChatId> &known,
                                                  const std::vector<ChatId> &global);

/// The chats of the lists that the store holds whose titles contain `query`, ignoring case: the
/// main list's in its order, then the archive's, then each folder's. Nothing for a blank query.
std::vector<ChatId> loadedChatsMatching(const SessionState &state, const QString &query);

/// The results of a search of the chats, for a list view: chat rows as ChatListModel gives them
/// (its roles), and the "Global results" heading, which is enabled but not selectable. The
/// loaded chats that match show as soon as the query is set; TDLib's answers join them as they
/// come, an answer for any query but the current one dropped.
class ChatSearchModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr const char *kGlobalHeading = "Global results";
    /// Whether the row is the heading (bool).
    static constexpr int kHeadingRole = ChatListModel::ArchiveRowRole + 1;

    /// `avatars` gives the rows' photos; without it, rows have none.
    ChatSearchModel(std::shared_ptr<SessionStore> store, std::shared_ptr<AvatarCache> avatars,
                    QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QString query() const { return _query; }
    /// Starts the results of a new query (trimmed): the loaded chats that match it.
    void setQuery(const QString &query);
    /// TDLib's chats among those it knows ("searchChats"), for `query`.
    void setKnownResults(const QString &query, std::vector<ChatId> chats);
    /// The server's chats ("searchChatsOnServer"), for `query`.
    void setGlobalResults(const QString &query, std::vector<ChatId> chats);

    /// The chat of a row; 0 for the heading.
    ChatId chatIdAt(int row) const;
    /// The first row that is a chat, or -1.
    int firstChatRow() const;

private:
    void _rebuild();
    void _apply(const SessionChange &change, const SessionState &state);
    void _changed(ChatId chat, const QList<int> &roles = {});

    std::shared_ptr<SessionStore> _store;
    QString _query;
    std::vector<ChatId> _loaded;
    std::vector<ChatId> _known;
    std::vector<ChatId> _global;
    std::vector<ChatSearchRow> _rows;
    SessionStore::Subscription _subscription;
    std::shared_ptr<AvatarCache> _avatars;
};

} // namespace corvelle
