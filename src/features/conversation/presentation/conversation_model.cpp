// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/conversation_model.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/ui/avatar_image.h"
#include "features/avatars/presentation/avatar_cache.h"
#include "features/conversation/conversation_log.h"
#include "features/conversation/presentation/long_text_split.h"
#include "features/conversation/presentation/message_dates.h"
#include "features/conversation/presentation/send_refusal_text.h"
#include "features/telegram/application/background_request.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace corvelle {

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString userName(const TelegramUser &user)
{
    return fromUtf8(user.lastName.empty() ? user.firstName : user.firstName + " " + user.lastName).trimmed();
}

bool isGroup(const TelegramChatInfo *chat)
{
    return chat && (chat->kind == ChatKind::BasicGroup || chat->kind == ChatKind::Supergroup);
}

/// The message's words on one line: its text, or what the chat list says of its content.
QString oneLine(const TelegramMessage &message, const std::function<std::string(std::int64_t)> &nameOf)
{
    return fromUtf8(messagePreview(message.content, {}, nameOf));
}

} // namespace

ConversationModel::ConversationModel(std::shared_ptr<TelegramService> service, ChatId chatId,
                                     std::shared_ptr<AvatarCache> avatars, QObject *parent)
    : ConversationModel(std::move(service), chatId, std::move(avatars), Clock{}, parent)
{
}

ConversationModel::ConversationModel(std::shared_ptr<TelegramService> service, ChatId chatId,
                                     std::shared_ptr<AvatarCache> avatars, Clock clock, QObject *parent)
    : QAbstractListModel(parent)
    , _service(std::move(service))
    , _avatars(std::move(avatars))
    , _store(_service->session())
    , _chatId(chatId)
    , _clock(std::move(clock))
{
    if (_avatars)
        connect(_avatars.get(), &AvatarCache::avatarChanged, this,
                [this](const MessageSender &owner) { _refillRowsOf(owner.id, _store->state()); });
    if (const TelegramChatInfo *chat = _store->state().chat(chatId))
        _lastReadAtOpen = chat->lastReadInboxMessageId;
    _subscription =
        _store->subscribe([this](const SessionChange &change, const SessionState &state) { _apply(change, state); });
}

ConversationModel::~ConversationModel() = default;

int ConversationModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ConversationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MessageRow &row = rowAt(index.row());
    switch (role) {
    case kMessageRowRole:
        return QVariant::fromValue(&row);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        if (row.isService)
            return row.serviceText;
        const QString text = row.message.content.text.empty() ? row.contentBox
            : row.contentBox.isEmpty()                        ? fromUtf8(row.message.content.text)
                                       : row.contentBox + QStringLiteral(", ") + fromUtf8(row.message.content.text);
        const QString said = row.author + QStringLiteral(", ") + row.timeText + QStringLiteral(": ") + text;
        return row.failureText.isEmpty() ? said : said + QStringLiteral(". ") + row.failureText;
    }
    default:
        return {};
    }
}

int ConversationModel::rowOf(MessageId id) const
{
    const auto found = std::lower_bound(_rows.begin(), _rows.end(), id,
                                        [](const auto &row, MessageId key) { return row->message.id < key; });
    return found != _rows.end() && (*found)->message.id == id ? int(found - _rows.begin()) : -1;
}

int ConversationModel::firstUnreadRow() const
{
    for (std::size_t row = 0; row < _rows.size(); ++row)
        if (_rows[row]->unreadLineAbove)
            return int(row);
    return -1;
}

int ConversationModel::_merge(std::vector<TelegramMessage> messages, const SessionState &state)
{
    // Oldest first, so that a page of older messages goes in as one block at the top.
    std::sort(messages.begin(), messages.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    int added = 0;
    const MessageId oldest = _rows.empty() ? 0 : _rows.front()->message.id;
    std::vector<std::unique_ptr<MessageRow>> block;
    for (TelegramMessage &message : messages) {
        if (message.chatId != _chatId || rowOf(message.id) >= 0)
            continue;
        if (oldest != 0 && message.id < oldest) {
            auto row = std::make_unique<MessageRow>();
            row->message = std::move(message);
            _fill(*row, state);
            block.push_back(std::move(row));
        } else {
            _insert(std::move(message), state, false);
        }
        ++added;
    }
    if (!block.empty()) {
        beginInsertRows({}, 0, int(block.size()) - 1);
        _rows.insert(_rows.begin(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
        endInsertRows();
        for (int row = 0; row <= int(block.size()) && row < rowCount(); ++row)
            if (_refreshDateLine(row))
                _rowChanged(row);
    }
    return added;
}

int ConversationModel::_insert(TelegramMessage message, const SessionState &state, bool announce)
{
    if (const int existing = rowOf(message.id); existing >= 0) {
        _rows[std::size_t(existing)]->message = std::move(message);
        _fill(*_rows[std::size_t(existing)], state);
        _rowChanged(existing);
        return existing;
    }
    const auto place = std::lower_bound(_rows.begin(), _rows.end(), message.id,
                                        [](const auto &row, MessageId key) { return row->message.id < key; });
    const int row = int(place - _rows.begin());
    auto made = std::make_unique<MessageRow>();
    made->message = std::move(message);
    _fill(*made, state);
    const bool incoming = !made->message.isOutgoing;
    beginInsertRows({}, row, row);
    _rows.insert(_rows.begin() + row, std::move(made));
    endInsertRows();
    if (_refreshDateLine(row))
        _rowChanged(row);
    if (row + 1 < rowCount() && _refreshDateLine(row + 1))
        _rowChanged(row + 1);
    if (announce && row == rowCount() - 1)
        Q_EMIT messageAppended(row, incoming);
    return row;
}

void ConversationModel::_removeRow(int row)
{
    beginRemoveRows({}, row, row);
    _rows.erase(_rows.begin() + row);
    endRemoveRows();
    // The row that took its place, or the new last row, whose group may end here now.
    const int next = row < rowCount() ? row : row - 1;
    if (next >= 0 && _refreshDateLine(next))
        _rowChanged(next);
}

void ConversationModel::_replace(MessageId oldId, TelegramMessage message, const SessionState &state)
{
    const int old = rowOf(oldId);
    if (old < 0) {
        // The temporary message was never shown here (sent before the conversation opened).
        if (_initialLoaded && _reachedEnd)
            _insert(std::move(message), state, true);
        return;
    }
    // The lasting id may sort elsewhere than the temporary one did.
    const int place = rowOf(message.id);
    if (place >= 0 && place != old)
        _removeRow(place);
    const int at = rowOf(oldId);
    const MessageId lasting = message.id;
    _rows[std::size_t(at)]->message = std::move(message);
    // A message sent again is another send: a wait of its last failure no longer holds.
    _rows[std::size_t(at)]->retryAllowedAt = QDateTime();
    _fill(*_rows[std::size_t(at)], state);
    // Where the lasting id belongs among the other rows, which stay in id order for rowOf.
    const int to =
        int(std::count_if(_rows.begin(), _rows.end(), [&](const auto &row) { return row->message.id < lasting; }));
    if (to == at) {
        _rowChanged(at);
        return;
    }
    // A move, not a removal and an insertion, so that views keep their current row and selection.
    beginMoveRows({}, at, at, {}, to > at ? to + 1 : to);
    if (to > at)
        std::rotate(_rows.begin() + at, _rows.begin() + at + 1, _rows.begin() + to + 1);
    else
        std::rotate(_rows.begin() + to, _rows.begin() + at, _rows.begin() + at + 1);
    endMoveRows();
    // The groups and date lines of the row itself, the one below it now, and the one that now
    // follows the place it left; top to bottom, as each reads the one above.
    std::array<int, 3> touched{to > at ? at : at + 1, to, to + 1};
    std::sort(touched.begin(), touched.end());
    for (const int row : touched)
        if (row < rowCount() && (_refreshDateLine(row) || row == to))
            _rowChanged(row);
}

void ConversationModel::_apply(const SessionChange &change, const SessionState &state)
{
    if (std::holds_alternative<session_change::Connection>(change)) {
        // TDLib can answer again: a load that failed meanwhile goes on.
        if (state.connection == ConnectionState::Ready && _unfinished && !_loading)
            backgroundWork::start(_resume(), "loading a chat's history again");
        return;
    }
    if (const auto *message = std::get_if<session_change::Message>(&change)) {
        if (message->chatId == _chatId)
            _applyMessage(message->event, state);
        return;
    }
    if (const auto *user = std::get_if<session_change::User>(&change)) {
        _refillRowsOf(user->userId, state);
        return;
    }
    if (const auto *chat = std::get_if<session_change::ChatChanged>(&change)) {
        if (chat->chatId == _chatId && (chat->fields & ChatDraftField))
            Q_EMIT draftChanged();
        if (chat->chatId != _chatId || !(chat->fields & ChatReadOutboxField))
            return;
        // Ticks turn double as the other side reads.
        for (int row = 0; row < rowCount(); ++row) {
            MessageRow &shown = *_rows[std::size_t(row)];
            const DeliveryMark mark = _markOf(shown.message, state);
            if (mark != shown.mark) {
                shown.mark = mark;
                _rowChanged(row);
            }
        }
    }
}

void ConversationModel::_applyMessage(const MessageEvent &event, const SessionState &state)
{
    std::visit(
        [&](const auto &happened) {
            using Event = std::decay_t<decltype(happened)>;
            if constexpr (std::is_same_v<Event, session_event::NewMessage>) {
                // Until the history is loaded, a new message would stand alone above a gap; the
                // load brings it.
                // Nor while the rows end before the newest message: loadNewer brings it.
                if (_initialLoaded && _reachedEnd)
                    _insert(happened.message, state, true);
            } else if constexpr (
                std::is_same_v<
                    Event,
                    session_event::MessageSendSucceeded> || std::is_same_v<Event, session_event::MessageSendFailed>) {
                _replace(happened.oldMessageId, happened.message, state);
            } else if constexpr (std::is_same_v<Event, session_event::MessageContentChanged>) {
                if (const int row = rowOf(happened.messageId); row >= 0) {
                    _rows[std::size_t(row)]->message.content = happened.content;
                    _fill(*_rows[std::size_t(row)], state);
                    _rowChanged(row);
                }
            } else if constexpr (std::is_same_v<Event, session_event::MessageEdited>) {
                if (const int row = rowOf(happened.messageId); row >= 0) {
                    _rows[std::size_t(row)]->message.editDate = happened.editDate;
                    _rowChanged(row);
                }
            } else if constexpr (std::is_same_v<Event, session_event::MessagesDeleted>) {
                // Messages that only left TDLib's memory still exist: they stay on screen.
                if (happened.fromCache && !happened.isPermanent)
                    return;
                for (const MessageId id : happened.messageIds)
                    if (const int row = rowOf(id); row >= 0)
                        _removeRow(row);
            }
        },
        event);
}

void ConversationModel::_fill(MessageRow &row, const SessionState &state)
{
    const TelegramMessage &message = row.message;
    const TelegramChatInfo *chat = state.chat(_chatId);
    const auto nameOf = [&state](std::int64_t userId) -> std::string {
        const TelegramUser *user = state.user(userId);
        return user ? userName(*user).toStdString() : std::string();
    };
    row.revision = ++_revision;
    const QString sender = _senderName(message.sender, state);
    row.isService = isServiceContent(message.content.kind);
    row.serviceText = row.isService
        ? fromUtf8(messagePreview(message.content, message.isOutgoing ? "You" : sender.toStdString(), nameOf))
        : QString();
    const bool group = isGroup(chat) && !message.isOutgoing && !row.isService;
    row.senderName = group ? sender : QString();
    // A sender the session does not know yet, outside groups, is the chat's own.
    row.author = message.isOutgoing                   ? QStringLiteral("You")
        : !sender.isEmpty() || !chat || isGroup(chat) ? sender
                                                      : fromUtf8(chat->title);
    row.showAvatar = group;
    row.initials = initialsOf(sender);
    row.avatar = group ? _senderAvatar(message.sender) : QImage();
    row.forwardedFrom.clear();
    if (message.forwardOrigin) {
        const ForwardOrigin &origin = *message.forwardOrigin;
        QString from;
        switch (origin.kind) {
        case ForwardOrigin::Kind::User:
            from = _senderName({MessageSender::Kind::User, origin.id}, state);
            break;
        case ForwardOrigin::Kind::HiddenUser:
            from = fromUtf8(origin.name);
            break;
        case ForwardOrigin::Kind::Chat:
        case ForwardOrigin::Kind::Channel:
            from = _senderName({MessageSender::Kind::Chat, origin.id}, state);
            if (!origin.name.empty())
                from += QStringLiteral(" (") + fromUtf8(origin.name) + QLatin1Char(')');
            break;
        }
        row.forwardedFrom =
            QStringLiteral("Forwarded from ") + (from.isEmpty() ? QStringLiteral("a hidden sender") : from);
    }
    row.replySender.clear();
    row.replyLine.clear();
    if (message.replyTo && (message.replyTo->chatId == 0 || message.replyTo->chatId == _chatId)) {
        const MessageId repliedId = message.replyTo->messageId;
        const TelegramMessage *replied = nullptr;
        if (const int at = rowOf(repliedId); at >= 0)
            replied = &_rows[std::size_t(at)]->message;
        else if (const auto found = _replied.find(repliedId); found != _replied.end() && found->second)
            replied = &*found->second;
        if (replied) {
            row.replySender = replied->isOutgoing ? QStringLiteral("You") : _senderName(replied->sender, state);
            row.replyLine =
                message.replyTo->quote.empty() ? _replyLineOf(*replied, state) : fromUtf8(message.replyTo->quote);
        } else {
            row.replySender = QStringLiteral("Reply");
            row.replyLine = message.replyTo->quote.empty() ? QStringLiteral("…") : fromUtf8(message.replyTo->quote);
            if (!_replied.count(repliedId) && repliedId != 0) {
                _replied.emplace(repliedId, std::nullopt);
                backgroundWork::start(_fetchReplied(repliedId, message.id), "loading a replied message");
            }
        }
    }
    // The box names what the message holds besides its text: a photo, a file, a poll.
    row.contentBox.clear();
    if (!row.isService && message.content.kind != ContentKind::Text) {
        MessageContent bare = message.content;
        bare.text.clear();
        bare.entities.clear();
        row.contentBox = fromUtf8(messagePreview(bare, {}, nameOf));
    }
    row.timeText = messageTimeText(message.date, _clock.zone);
    row.mark = _markOf(message, state);
    _fillFailure(row);
}

void ConversationModel::_fillFailure(MessageRow &row) const
{
    // TDLib gives the wait as seconds left when it reported the state: the moment is fixed once,
    // so that filling the row again later does not move it.
    const SendingState &sending = row.message.sendingState;
    if (!sending.canResendAsIs() || sending.retryAfterSeconds <= 0)
        row.retryAllowedAt = QDateTime();
    else if (!row.retryAllowedAt.isValid()) {
        // Up to the whole second, so that the time shown and the seconds counted agree.
        const QDateTime at = _clock.now().addMSecs(qint64(std::ceil(sending.retryAfterSeconds * 1000)));
        const int part = at.time().msec();
        row.retryAllowedAt = part == 0 ? at : at.addMSecs(1000 - part);
    }
    row.failureText = failedMessageText(sending, row.retryAllowedAt, _clock.zone);
}

QString ConversationModel::_replyLineOf(const TelegramMessage &message, const SessionState &state) const
{
    const auto nameOf = [&state](std::int64_t userId) -> std::string {
        const TelegramUser *user = state.user(userId);
        return user ? userName(*user).toStdString() : std::string();
    };
    return oneLine(message, nameOf);
}

QCoro::Task<> ConversationModel::_fetchReplied(MessageId replyId, MessageId messageId)
{
    QPointer<ConversationModel> self(this);
    std::optional<TelegramMessage> replied;
    try {
        QCoro::Task<TelegramMessage> sent = _service->request(telegram_request::GetRepliedMessage{_chatId, messageId});
        replied = co_await std::move(sent);
    } catch (...) {
        // The quote keeps its stand-in; the reply itself is shown all the same.
        qCWarning(lcConversation, "A replied message could not be loaded: %s",
                  errorText(std::current_exception()).c_str());
    }
    if (!self || !replied)
        co_return;
    _replied[replyId] = std::move(replied);
    const SessionState &state = _store->state();
    for (int row = 0; row < rowCount(); ++row) {
        MessageRow &shown = *_rows[std::size_t(row)];
        if (shown.message.replyTo && shown.message.replyTo->messageId == replyId) {
            _fill(shown, state);
            _rowChanged(row);
        }
    }
}

QString ConversationModel::_senderName(const MessageSender &sender, const SessionState &state) const
{
    if (sender.kind == MessageSender::Kind::User) {
        const TelegramUser *user = state.user(sender.id);
        return user ? userName(*user) : QString();
    }
    if (sender.kind == MessageSender::Kind::Chat) {
        const TelegramChatInfo *chat = state.chat(sender.id);
        return chat ? fromUtf8(chat->title) : QString();
    }
    return {};
}

QImage ConversationModel::_senderAvatar(const MessageSender &sender) const
{
    // Twice the avatar's 32 pixels, for screens at scale 2.
    constexpr int pixels = 64;
    return _avatars ? _avatars->imageOf(sender, pixels) : QImage();
}

void ConversationModel::_refillRowsOf(std::int64_t senderId, const SessionState &state)
{
    for (int row = 0; row < rowCount(); ++row) {
        MessageRow &shown = *_rows[std::size_t(row)];
        const bool named = shown.message.sender.id == senderId
            || (shown.message.forwardOrigin && shown.message.forwardOrigin->id == senderId);
        if (named) {
            _fill(shown, state);
            _rowChanged(row);
        }
    }
}

DeliveryMark ConversationModel::_markOf(const TelegramMessage &message, const SessionState &state) const
{
    if (!message.isOutgoing)
        return DeliveryMark::None;
    switch (message.sendingState.kind) {
    case SendingState::Kind::Pending:
        return DeliveryMark::Pending;
    case SendingState::Kind::Failed:
        return DeliveryMark::Failed;
    case SendingState::Kind::Sent:
        break;
    }
    const TelegramChatInfo *chat = state.chat(_chatId);
    return chat && message.id <= chat->lastReadOutboxMessageId ? DeliveryMark::Read : DeliveryMark::Sent;
}

bool ConversationModel::_refreshDateLine(int row)
{
    MessageRow &shown = *_rows[std::size_t(row)];
    MessageRow *above = row > 0 ? _rows[std::size_t(row - 1)].get() : nullptr;
    const bool first = !above || onDifferentDays(above->message.date, shown.message.date, _clock.zone);
    const QString line = first ? messageDateLine(shown.message.date, _clock.now(), _clock.zone) : QString();
    bool changed = false;
    if (line != shown.dateLine) {
        shown.dateLine = line;
        changed = true;
    }
    const bool joins = above && _continuesGroup(*above, shown);
    if (joins != shown.joinsAbove) {
        shown.joinsAbove = joins;
        changed = true;
    }
    if (above && above->joinsBelow != joins) {
        above->joinsBelow = joins;
        _rowChanged(row - 1);
    }
    if (row + 1 == rowCount() && shown.joinsBelow) {
        shown.joinsBelow = false;
        changed = true;
    }
    if (changed)
        shown.revision = ++_revision;
    return changed;
}

bool ConversationModel::_continuesGroup(const MessageRow &above, const MessageRow &below) const
{
    const TelegramMessage &first = above.message;
    const TelegramMessage &next = below.message;
    return !above.isService && !below.isService && below.dateLine.isEmpty() && !below.unreadLineAbove
        && first.isOutgoing == next.isOutgoing && first.sender.kind == next.sender.kind
        && first.sender.id == next.sender.id && next.date >= first.date
        && next.date - first.date <= kGroupWindowSeconds;
}

void ConversationModel::_rowChanged(int row)
{
    _rows[std::size_t(row)]->revision = ++_revision;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
}

void ConversationModel::markViewed(const std::vector<int> &rows)
{
    // Every message seen counts, read or not, own or not: seeing one also clears its mention,
    // its new reactions and the chat's "marked as unread", and counts a channel post's view.
    // A message still on its way (or failed) has only a local id, which Telegram does not know.
    std::vector<MessageId> ids;
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        const TelegramMessage &message = _rows[std::size_t(row)]->message;
        if (message.sendingState.kind != SendingState::Kind::Sent || !_viewed.insert(message.id).second)
            continue;
        ids.push_back(message.id);
    }
    if (ids.empty())
        return;
    sendInBackground(_service, telegram_request::ViewMessages{_chatId, std::move(ids)}, "Marking messages read");
}

QString ConversationModel::sendProblemText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TdlibException &rejected) {
        switch (rejected.rejection()) {
        case TelegramRejection::NotToBeShown:
            // TDLib says the user must not see it: the text stays in the field, unexplained.
            return QString();
        case TelegramRejection::FloodWait:
            return QStringLiteral("Too many messages. Try again in %1 seconds.").arg(rejected.retryAfterSeconds());
        case TelegramRejection::SlowMode:
            return QStringLiteral("Slow mode is on in this chat. Try again in %1 seconds.")
                .arg(rejected.retryAfterSeconds());
        default:
            break;
        }
        if (QString phrase = sendRefusalPhrase(rejected.rejection()); !phrase.isEmpty()) {
            phrase[0] = phrase[0].toUpper();
            return phrase;
        }
        return QStringLiteral("The message could not be sent: ") + QString::fromStdString(rejected.message());
    } catch (const TimeoutException &) {
        return QStringLiteral("Telegram did not answer. Check your connection and try again.");
    } catch (...) {
        return QStringLiteral("The message could not be sent: ") + QString::fromStdString(errorText(error));
    }
}

QCoro::Task<ConversationModel::SendOutcome> ConversationModel::send(QString text)
{
    SendOutcome outcome;
    if (text.trimmed().isEmpty())
        co_return outcome;
    const int limit = _store->state().messageTextLengthMax;
    const std::optional<std::vector<TextSpan>> parts = splitLongText(text, limit);
    if (!parts) {
        outcome.problem =
            QStringLiteral("The message is too long: %1 characters of at most %2.").arg(text.size()).arg(limit);
        co_return outcome;
    }
    // The parts go one after the other, each once TDLib has taken the one before, so that they
    // arrive in order; they go on when the conversation closes meanwhile.
    QPointer<ConversationModel> self(this);
    const std::shared_ptr<TelegramService> service = _service;
    const ChatId chat = _chatId;
    for (const TextSpan &part : *parts) {
        std::optional<TelegramMessage> pending;
        try {
            // A named request: GCC 12 relocates a temporary's string wrongly across the suspension.
            telegram_request::SendMessage request{chat, text.mid(part.start, part.length).toStdString()};
            QCoro::Task<TelegramMessage> sent = service->request(std::move(request));
            pending = co_await std::move(sent);
        } catch (...) {
            outcome.problem = sendProblemText(std::current_exception());
            if (part.start > 0)
                outcome.unsent = text.mid(part.start);
            co_return outcome;
        }
        // TDLib has usually reported it as a new message already; otherwise it goes in now.
        if (self && _reachedEnd)
            _insert(std::move(*pending), _store->state(), true);
    }
    outcome.accepted = true;
    co_return outcome;
}

std::optional<int> ConversationModel::retryWait(MessageId id) const
{
    const int at = rowOf(id);
    if (at < 0 || !rowAt(at).message.sendingState.canResendAsIs())
        return std::nullopt;
    const QDateTime &allowedAt = rowAt(at).retryAllowedAt;
    if (!allowedAt.isValid())
        return 0;
    const qint64 left = _clock.now().msecsTo(allowedAt);
    return left > 0 ? int(std::min<qint64>((left + 999) / 1000, std::numeric_limits<int>::max())) : 0;
}

void ConversationModel::retry(MessageId id)
{
    // TDLib would refuse it again: the menu offers no retry then, nor before the wait is over.
    if (retryWait(id) != 0)
        return;
    sendInBackground(_service, telegram_request::ResendMessages{_chatId, {id}}, "Sending a message again");
}

void ConversationModel::remove(MessageId id)
{
    sendInBackground(_service, telegram_request::DeleteMessages{_chatId, {id}, true}, "Deleting a message");
}

QString ConversationModel::draft() const
{
    const TelegramChatInfo *chat = _store->state().chat(_chatId);
    return chat && chat->draft ? fromUtf8(chat->draft->text) : QString();
}

void ConversationModel::saveDraft(const QString &text)
{
    const QString kept = text.trimmed().isEmpty() ? QString() : text;
    if (kept == draft())
        return;
    const TelegramChatInfo *chat = _store->state().chat(_chatId);
    std::optional<DraftReply> reply = chat && chat->draft ? chat->draft->reply : std::nullopt;
    sendInBackground(_service, telegram_request::SetChatDraft{_chatId, kept.toStdString(), std::move(reply)},
                     "Keeping a draft");
}

} // namespace corvelle
