// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/chats/presentation/chat_list_model.h"
#include "features/telegram/domain/telegram_requests.h"

#include <QAbstractListModel>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelle {

/// One row of the chat search's results.
struct ChatSearchRow {
    enum class Kind : std::uint8_t {
        Chat,            ///< a chat that matches
        GlobalHeading,   ///< "Global results", over the chats that the server found
        NoChats,         ///< "No chats found", in place of the chats
        MessagesHeading, ///< "Messages", over the messages found
        Message,         ///< a message that matches, in its chat
        NoMessages,      ///< "No messages found", in place of the messages
        MessagesFailed,  ///< why the messages could not be searched, after those found
    };
    Kind kind = Kind::Chat;
    ChatId chatId = 0;
    MessageId messageId = 0;

    friend bool operator==(const ChatSearchRow &, const ChatSearchRow &) = default;
};

/// The search's chat rows from its three sources, each in its own order: the loaded chats whose
/// titles match, then the user's own chats that TDLib found (among those it knows, then on the
/// server), then (under the heading) the public chats that the server found. A chat shows once, where it first comes; the heading shows only
/// over at least one chat.
std::vector<ChatSearchRow> mergeChatSearchResults(const std::vector<ChatId> &loaded, const std::vector<ChatId> &known,
                                                  const std::vector<ChatId> &global);

/// The username that `query` names, when it can name one: an optional "@", then 5 to 32 Latin
/// letters, digits and underscores, the first a letter (Telegram's usernames, without its further
/// rules on underscores, which the server applies). Without the "@"; nothing otherwise.
std::optional<std::string> publicUsernameIn(const QString &query);

/// The chats of the lists that the store holds whose titles contain `query`, ignoring case: the
/// main list's in its order, then the archive's, then each folder's. Nothing for a blank query.
std::vector<ChatId> loadedChatsMatching(const SessionState &state, const QString &query);

/// The results of a search, for a list view, in two sections. First the chats: chat rows as
/// ChatListModel gives them (its roles), the user's own, then under the "Global results" heading
/// the public chats that the server found (the one whose username the query is first), or "No
/// chats found". The loaded chats that match show as soon as the query is set; TDLib's
/// answers join them as they come. Then, once TDLib has answered the first page of the search of
/// messages, the "Messages" heading and a row for each message found, or "No messages found":
/// a message row shows its chat's title and photo, the sender, the date and the text with the
/// matches marked (MatchRangesRole), in ChatListModel's roles. Further pages of messages come as
/// the view asks for them (canFetchMore, fetchMore), by messagesRequested. An answer for any
/// query but the current one, or for a page not asked for, is dropped.
///
/// Headings and notices are enabled but not selectable; chat and message rows open.
class ChatSearchModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr const char *kGlobalHeading = "Global results";
    static constexpr const char *kMessagesHeading = "Messages";
    static constexpr const char *kNoChats = "No chats found";
    static constexpr const char *kNoMessages = "No messages found";
    static constexpr const char *kMessagesFailed = "Could not search the messages: ";
    /// Whether the row is a heading (bool).
    static constexpr int kHeadingRole = ChatListModel::MatchRangesRole + 1;
    /// Whether the row is a notice in place of results, or of more results (bool).
    static constexpr int kNoticeRole = kHeadingRole + 1;
    /// A message row's message id (qint64); 0 for other rows.
    static constexpr int kMessageIdRole = kNoticeRole + 1;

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
    /// The user's chats that the server found ("searchChatsOnServer"), for `query`: after TDLib's.
    void setServerResults(const QString &query, std::vector<ChatId> chats);
    /// The public chats that the server found ("searchPublicChats"), for `query`.
    void setGlobalResults(const QString &query, std::vector<ChatId> chats);
    /// The public chat whose username `query` is ("searchPublicChat"), or none: the first of the
    /// global results.
    void setExactResult(const QString &query, std::vector<ChatId> chats);

    /// Asks for the first page of messages for the current query (messagesRequested), unless
    /// one is asked for already.
    void searchMessages();
    /// A page of messages found for `query`, asked for from `offset`: appended to those shown.
    /// A message whose chat the session does not know is left out.
    void setMessageResults(const QString &query, const std::string &offset, FoundMessages found);
    /// Asking for that page failed: the messages shown stay, followed by why, and no more are
    /// asked for until the next query.
    void setMessagesFailed(const QString &query, const std::string &offset, const QString &reason);
    /// Whether there are more messages to ask for, and no page is on its way.
    bool canFetchMore(const QModelIndex &parent) const override;
    /// Asks for the next page of messages.
    void fetchMore(const QModelIndex &parent) override;

    ChatSearchRow rowAt(int row) const { return _rows[static_cast<std::size_t>(row)]; }
    /// The row that shows `row`'s chat or message, or -1.
    int rowOf(const ChatSearchRow &row) const;
    /// The chat of a row; 0 for a heading or a notice.
    ChatId chatIdAt(int row) const { return rowAt(row).chatId; }
    /// The first row that opens something (a chat or a message), or -1.
    int firstChatRow() const;

Q_SIGNALS:
    /// The page of messages for `query` from `offset` is wanted; answer with setMessageResults
    /// or setMessagesFailed.
    void messagesRequested(const QString &query, const std::string &offset);

private:
    enum class MessagesState : std::uint8_t { NotAsked, Loading, Shown, Failed };

    void _requestMessages(const std::string &offset);
    void _rebuild();
    void _apply(const SessionChange &change, const SessionState &state);
    void _changed(ChatId chat, const QList<int> &roles = {});
    QVariant _messageData(const ChatSearchRow &row, int role) const;
    const TelegramMessage *_message(const ChatSearchRow &row) const;

    std::shared_ptr<SessionStore> _store;
    QString _query;
    std::vector<ChatId> _loaded;
    std::vector<ChatId> _known;
    std::vector<ChatId> _server;
    std::vector<ChatId> _global;
    std::vector<ChatId> _exact;
    /// The messages found so far for the query, in TDLib's order.
    std::vector<TelegramMessage> _messages;
    MessagesState _messagesState = MessagesState::NotAsked;
    /// The page asked for while loading; the next one to ask for once shown (empty: no more).
    std::string _offset;
    QString _failure;
    std::vector<ChatSearchRow> _rows;
    SessionStore::Subscription _subscription;
    std::shared_ptr<AvatarCache> _avatars;
};

} // namespace corvelle
