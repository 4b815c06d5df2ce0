// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/message_row.h"
#include "features/telegram/domain/telegram_service.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvelle {

class AvatarCache;

/// The messages of one chat that a conversation shows, oldest first, as rows for a list view.
/// It loads the history from TDLib page by page, and follows the session: new messages, edits,
/// deletions, and the messages the user sends from pending to sent (or failed), to read.
class ConversationModel : public QAbstractListModel {
    Q_OBJECT

public:
    /// What the model reads the clock and the time zone through, so that tests can fix both.
    struct Clock {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    /// `avatars` gives the senders' photos; without it, senders show their initials only.
    ConversationModel(std::shared_ptr<TelegramService> service, ChatId chatId, std::shared_ptr<AvatarCache> avatars,
                      QObject *parent = nullptr);
    ConversationModel(std::shared_ptr<TelegramService> service, ChatId chatId, std::shared_ptr<AvatarCache> avatars,
                      Clock clock, QObject *parent = nullptr);
    ~ConversationModel() override;

    /// Rows asked for at a time: what TDLib gives at most in one answer.
    static constexpr int kPageSize = 50;
    /// How many messages the first load gathers at most while it looks for the first unread one.
    static constexpr int kUnreadSearchLimit = 300;
    /// How far apart (in seconds) two messages of one sender may be and still stand in one group.
    static constexpr std::int64_t kGroupWindowSeconds = 5 * 60;

    ChatId chatId() const { return _chatId; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// kMessageRowRole: the row; Qt::DisplayRole and Qt::AccessibleTextRole: "sender, time: text",
    /// and for a failed message why it was not sent.
    QVariant data(const QModelIndex &index, int role) const override;

    const MessageRow &rowAt(int row) const { return *_rows[std::size_t(row)]; }
    /// The row of the message, or -1.
    int rowOf(MessageId id) const;

    /// Loads the newest messages, at least `wanted` of them (fewer when the history is shorter),
    /// and back to the first unread one when it is within kUnreadSearchLimit. Once.
    QCoro::Task<> loadInitial(int wanted);
    /// Loads the messages around `target` instead of the newest: `target` and up to `wanted` on
    /// each side (fewer where the history ends), with "Unread messages" as loadInitial sets it.
    /// The newest message may then be missing (reachedEnd()); loadNewer brings what lies below.
    /// Once, in place of loadInitial.
    QCoro::Task<> loadAround(MessageId target, int wanted);
    /// Loads up to `wanted` older messages before the oldest row. Does nothing while a load runs
    /// or once the beginning is reached.
    ///
    /// A load that fails part way (TDLib refused, or the client went) keeps what came; it goes
    /// on, for what it still wanted, once TDLib reports the connection ready again, or with the
    /// view's next loadOlder.
    QCoro::Task<> loadOlder(int wanted);
    /// Loads up to `wanted` newer messages after the newest row, while the chat's newest message
    /// is not among the rows. Does nothing while a load runs.
    QCoro::Task<> loadNewer(int wanted);
    /// Drops the rows and loads the newest messages again: the way from a stretch of the
    /// history (loadAround) to its end. Does nothing when the newest message is loaded.
    QCoro::Task<> reloadNewest(int wanted);
    bool isLoading() const { return _loading; }
    /// Whether the history's first message is loaded.
    bool reachedStart() const { return _reachedStart; }
    /// Whether the chat's newest message is loaded, so that new messages join the rows below.
    bool reachedEnd() const { return _reachedEnd; }

    /// The row that "Unread messages" stands above, as it was when the conversation opened; -1
    /// when everything was read.
    int firstUnreadRow() const;

    /// Reports the messages at these rows as seen, each once while the model lives (one opening).
    void markViewed(const std::vector<int> &rows);

    /// What sending a text came to.
    struct SendOutcome {
        /// TDLib took it: the field may be emptied.
        bool accepted = false;
        /// Why not, in words; empty when it was accepted or there was nothing to send.
        QString problem;
        /// A long text's parts that did not go, from the one refused on; empty when none went.
        QString unsent;
    };
    /// Sends the text: blank text sends nothing. Text longer than TDLib's limit goes as several
    /// messages, cut at line breaks or spaces (splitLongText); one with no place to cut is
    /// refused here.
    QCoro::Task<SendOutcome> send(QString text);
    /// Whether the failed message may be sent again as it is: nothing when TDLib says a resend
    /// cannot succeed; otherwise the whole seconds left before it may (0: now).
    std::optional<int> retryWait(MessageId id) const;
    /// Sends a failed message again, when retryWait says it may be now.
    void retry(MessageId id);
    /// Deletes a message (for everyone where that is allowed).
    void remove(MessageId id);

    /// The chat's draft as the session holds it.
    QString draft() const;
    /// Keeps `text` as the chat's draft, when it differs from the one held, with the reply of the
    /// draft held (a draft answering a message goes on answering it).
    void saveDraft(const QString &text);

    /// The reason for a refused send, in words, from TDLib's error.
    static QString sendProblemText(const std::exception_ptr &error);

Q_SIGNALS:
    /// The session's draft of the chat changed (here, or on another device).
    void draftChanged();
    /// A message came after the newest row (someone's, or the user's own being sent).
    void messageAppended(int row, bool incoming);
    /// A load finished; `added` rows came in at the top.
    void olderLoaded(int added);
    /// A load of newer messages finished; `added` rows came in at the bottom.
    void newerLoaded(int added);

private:
    void _apply(const SessionChange &change, const SessionState &state);
    void _applyMessage(const MessageEvent &event, const SessionState &state);
    /// Puts a message in its place by id, or replaces the row that has its id. Returns its row.
    int _insert(TelegramMessage message, const SessionState &state, bool announce);
    void _removeRow(int row);
    void _replace(MessageId oldId, TelegramMessage message, const SessionState &state);
    /// Merges messages of a history page; returns how many were new.
    int _merge(std::vector<TelegramMessage> messages, const SessionState &state);
    /// Sets the row's derived texts from its message and the session.
    void _fill(MessageRow &row, const SessionState &state);
    /// Why a failed message was not sent, and from when it may be sent again.
    void _fillFailure(MessageRow &row) const;
    /// Recomputes what the row shares with the row above: its date line (first of its day or
    /// not) and whether the two stand in one group. True when the row changed; the row above is
    /// reported changed here when its part changed.
    bool _refreshDateLine(int row);
    /// Whether `below` continues the group of `above` (see MessageRow::joinsAbove).
    bool _continuesGroup(const MessageRow &above, const MessageRow &below) const;
    /// Sets "Unread messages" above the first incoming message after the last one read.
    void _markFirstUnread();
    void _rowChanged(int row);
    QCoro::Task<> _fetchReplied(MessageId replyId, MessageId messageId);
    QCoro::Task<std::optional<MessageList>> _history(MessageId from, int offset = 0, int limit = kPageSize);
    /// Loads older messages until `wanted` came (and, `toFirstUnread`, back to the first unread
    /// one, within kUnreadSearchLimit) or the beginning; returns how many came.
    QCoro::Task<int> _walkBack(int wanted, bool toFirstUnread);
    /// Loads newer messages until `wanted` came or none is left; returns how many came.
    QCoro::Task<int> _walkForward(int wanted);
    /// Whether the chat's newest message, as the session knows it, is among the rows.
    bool _holdsNewest() const;
    /// Goes on with the load that failed part way.
    QCoro::Task<> _resume();
    QString _senderName(const MessageSender &sender, const SessionState &state) const;
    /// The sender's photo: downloaded, or until then its blurred stand-in; null without one.
    /// Asking starts the photo's download, once per file.
    QImage _senderAvatar(const MessageSender &sender) const;
    /// Fills again the rows whose sender is `sender` (a user whose name or photo changed).
    void _refillRowsOf(std::int64_t senderId, const SessionState &state);
    QString _replyLineOf(const TelegramMessage &message, const SessionState &state) const;
    DeliveryMark _markOf(const TelegramMessage &message, const SessionState &state) const;

    std::shared_ptr<TelegramService> _service;
    std::shared_ptr<AvatarCache> _avatars;
    std::shared_ptr<SessionStore> _store;
    ChatId _chatId;
    Clock _clock;
    std::vector<std::unique_ptr<MessageRow>> _rows;
    SessionStore::Subscription _subscription;
    bool _loading = false;
    bool _initialLoaded = false;
    bool _reachedStart = false;
    bool _reachedEnd = true;
    /// What a load that failed part way still wanted.
    struct Unfinished {
        int wanted = 0;
        bool toFirstUnread = false;
    };
    std::optional<Unfinished> _unfinished;
    /// The last message read when the conversation opened.
    MessageId _lastReadAtOpen = 0;
    std::unordered_set<MessageId> _viewed;
    /// Replied messages not among the rows, fetched once each; nullopt while asked for.
    std::unordered_map<MessageId, std::optional<TelegramMessage>> _replied;
    std::uint32_t _revision = 0;
    /// Senders' photos by file, once loaded, and the files asked for.
};

} // namespace corvelle
