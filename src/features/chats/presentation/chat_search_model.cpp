// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_search_model.h"

#include "features/chats/chats_log.h"
#include "features/chats/presentation/chat_row_time.h"
#include "features/chats/presentation/search_highlight.h"
#include "features/telegram/domain/message_words.h"

#include <QDateTime>

#include <algorithm>
#include <unordered_set>

namespace corvelle {

std::vector<ChatSearchRow> mergeChatSearchResults(const std::vector<ChatId> &loaded, const std::vector<ChatId> &known,
                                                  const std::vector<ChatId> &global)
{
    std::vector<ChatSearchRow> rows;
    rows.reserve(loaded.size() + known.size() + global.size() + 1);
    std::unordered_set<ChatId> shown;
    const auto add = [&](const std::vector<ChatId> &chats) {
        for (const ChatId chat : chats)
            if (shown.insert(chat).second)
                rows.push_back({ChatSearchRow::Kind::Chat, chat});
    };
    add(loaded);
    add(known);
    const std::size_t heading = rows.size();
    add(global);
    if (rows.size() > heading)
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(heading),
                    ChatSearchRow{ChatSearchRow::Kind::GlobalHeading, 0});
    return rows;
}

std::optional<std::string> publicUsernameIn(const QString &query)
{
    QString name = query.trimmed();
    if (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    if (name.size() < 5 || name.size() > 32)
        return std::nullopt;
    const auto latinLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    if (!latinLetter(name.front()))
        return std::nullopt;
    for (const QChar c : name)
        if (!latinLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('_'))
            return std::nullopt;
    return name.toStdString();
}

std::vector<ChatId> loadedChatsMatching(const SessionState &state, const QString &query)
{
    const QString needle = query.trimmed();
    std::vector<ChatId> found;
    if (needle.isEmpty())
        return found;
    std::unordered_set<ChatId> seen;
    // The lists sort main, archive, then the folders by id.
    for (const auto &[ref, list] : state.lists) {
        for (const ChatListOrder::Entry &entry : list.entries()) {
            if (seen.contains(entry.chatId))
                continue;
            const TelegramChatInfo *chat = state.chat(entry.chatId);
            if (chat && QString::fromStdString(chat->title).contains(needle, Qt::CaseInsensitive)) {
                seen.insert(entry.chatId);
                found.push_back(entry.chatId);
            }
        }
    }
    return found;
}

ChatSearchModel::ChatSearchModel(std::shared_ptr<SessionStore> store, std::shared_ptr<AvatarCache> avatars,
                                 QObject *parent)
    : QAbstractListModel(parent)
    , _store(std::move(store))
    , _avatars(std::move(avatars))
{
    if (_avatars)
        connect(_avatars.get(), &AvatarCache::avatarChanged, this, [this](const MessageSender &owner) {
            if (owner.kind == MessageSender::Kind::Chat)
                _changed(owner.id, {ChatListModel::AvatarRole});
        });
    _subscription =
        _store->subscribe([this](const SessionChange &change, const SessionState &state) { _apply(change, state); });
}

int ChatSearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int ChatSearchModel::rowOf(const ChatSearchRow &row) const
{
    const auto found = std::find(_rows.begin(), _rows.end(), row);
    return found == _rows.end() ? -1 : static_cast<int>(found - _rows.begin());
}

int ChatSearchModel::firstChatRow() const
{
    for (std::size_t row = 0; row < _rows.size(); ++row)
        if (_rows[row].kind == ChatSearchRow::Kind::Chat || _rows[row].kind == ChatSearchRow::Kind::Message)
            return static_cast<int>(row);
    return -1;
}

namespace {

QString labelOf(const ChatSearchRow &row, const QString &failure)
{
    switch (row.kind) {
    case ChatSearchRow::Kind::GlobalHeading:
        return QString::fromLatin1(ChatSearchModel::kGlobalHeading);
    case ChatSearchRow::Kind::NoChats:
        return QString::fromLatin1(ChatSearchModel::kNoChats);
    case ChatSearchRow::Kind::MessagesHeading:
        return QString::fromLatin1(ChatSearchModel::kMessagesHeading);
    case ChatSearchRow::Kind::NoMessages:
        return QString::fromLatin1(ChatSearchModel::kNoMessages);
    case ChatSearchRow::Kind::MessagesFailed:
        return QString::fromLatin1(ChatSearchModel::kMessagesFailed) + failure;
    case ChatSearchRow::Kind::Chat:
    case ChatSearchRow::Kind::Message:
        break;
    }
    return {};
}

bool isHeading(ChatSearchRow::Kind kind)
{
    return kind == ChatSearchRow::Kind::GlobalHeading || kind == ChatSearchRow::Kind::MessagesHeading;
}

} // namespace

QVariant ChatSearchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatSearchRow &row = _rows[static_cast<std::size_t>(index.row())];
    if (row.kind != ChatSearchRow::Kind::Chat && row.kind != ChatSearchRow::Kind::Message) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return labelOf(row, _failure);
        if (role == kHeadingRole)
            return isHeading(row.kind);
        if (role == kNoticeRole)
            return !isHeading(row.kind);
        return {};
    }
    if (role == kHeadingRole || role == kNoticeRole)
        return false;
    if (row.kind == ChatSearchRow::Kind::Message)
        return _messageData(row, role);
    const SessionState &state = _store->state();
    const TelegramChatInfo *chat = state.chat(row.chatId);
    if (!chat)
        return {};
    if (role == ChatListModel::AvatarRole)
        return _avatars ? _avatars->chatImage(chat->id, ChatListModel::kAvatarPixels) : QImage();
    return chatRowData(state, *chat, nullptr, role);
}

const TelegramMessage *ChatSearchModel::_message(const ChatSearchRow &row) const
{
    const auto found = std::find_if(_messages.begin(), _messages.end(), [&row](const TelegramMessage &message) {
        return message.chatId == row.chatId && message.id == row.messageId;
    });
    return found == _messages.end() ? nullptr : &*found;
}

QVariant ChatSearchModel::_messageData(const ChatSearchRow &row, int role) const
{
    const SessionState &state = _store->state();
    const TelegramChatInfo *chat = state.chat(row.chatId);
    const TelegramMessage *message = _message(row);
    if (!chat || !message)
        return {};
    // The sender, unless it is the chat itself or the one person the chat is with.
    const auto sender = [&] {
        const QString name = QString::fromStdString(senderNameOf(state, *message, false));
        return name == QString::fromStdString(chat->title) ? QString() : name;
    };
    const auto date = [&] { return message->date > 0 ? QDateTime::fromSecsSinceEpoch(message->date) : QDateTime(); };
    const auto snippet = [&] { return searchSnippet(QString::fromStdString(previewOf(state, *message)), _query); };
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(chat->title);
    case Qt::AccessibleTextRole: {
        const QString from = sender();
        return QString::fromStdString(chat->title) + QStringLiteral(", ")
            + (from.isEmpty() ? QString() : from + QStringLiteral(": ")) + snippet().text + QStringLiteral(", ")
            + chatRowTimeText(date(), QDateTime::currentDateTime(), QLocale::system());
    }
    case ChatListModel::PreviewRole:
        return snippet().text;
    case ChatListModel::MatchRangesRole:
        return QVariant::fromValue(snippet().matches);
    case ChatListModel::HasPreviewRole:
        return true;
    case ChatListModel::PreviewSenderRole:
        return sender();
    case ChatListModel::LastMessageDateRole:
        return date();
    case ChatListModel::AvatarRole:
        return _avatars ? _avatars->chatImage(chat->id, ChatListModel::kAvatarPixels) : QImage();
    case ChatListModel::InitialsRole:
    case ChatListModel::ChatIdRole:
        return chatRowData(state, *chat, nullptr, role);
    case kMessageIdRole:
        return QVariant::fromValue<qint64>(message->id);
    default:
        return {};
    }
}

Qt::ItemFlags ChatSearchModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A chat or a message row opens (selectable for a reader's Toggle, as in the chat list);
    // headings and notices are read, not opened.
    const ChatSearchRow::Kind kind = _rows[static_cast<std::size_t>(index.row())].kind;
    if (kind != ChatSearchRow::Kind::Chat && kind != ChatSearchRow::Kind::Message)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ChatSearchModel::setQuery(const QString &query)
{
    _query = query.trimmed();
    _loaded = loadedChatsMatching(_store->state(), _query);
    _known.clear();
    _server.clear();
    _global.clear();
    _exact.clear();
    _messages.clear();
    _messagesState = MessagesState::NotAsked;
    _offset.clear();
    _failure.clear();
    _rebuild();
}

void ChatSearchModel::setKnownResults(const QString &query, std::vector<ChatId> chats)
{
    if (query.trimmed() != _query || _query.isEmpty())
        return;
    _known = std::move(chats);
    _rebuild();
}

void ChatSearchModel::setServerResults(const QString &query, std::vector<ChatId> chats)
{
    if (query.trimmed() != _query || _query.isEmpty())
        return;
    _server = std::move(chats);
    _rebuild();
}

void ChatSearchModel::setGlobalResults(const QString &query, std::vector<ChatId> chats)
{
    if (query.trimmed() != _query || _query.isEmpty())
        return;
    _global = std::move(chats);
    _rebuild();
}

void ChatSearchModel::setExactResult(const QString &query, std::vector<ChatId> chats)
{
    if (query.trimmed() != _query || _query.isEmpty())
        return;
    _exact = std::move(chats);
    _rebuild();
}

void ChatSearchModel::searchMessages()
{
    if (!_query.isEmpty() && _messagesState == MessagesState::NotAsked)
        _requestMessages({});
}

bool ChatSearchModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && _messagesState == MessagesState::Shown && !_offset.empty();
}

void ChatSearchModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        _requestMessages(_offset);
}

void ChatSearchModel::_requestMessages(const std::string &offset)
{
    _messagesState = MessagesState::Loading;
    _offset = offset;
    Q_EMIT messagesRequested(_query, offset);
}

void ChatSearchModel::setMessageResults(const QString &query, const std::string &offset, FoundMessages found)
{
    if (query.trimmed() != _query || _query.isEmpty() || _messagesState != MessagesState::Loading || offset != _offset)
        return;
    const SessionState &state = _store->state();
    std::size_t added = 0;
    for (TelegramMessage &message : found.messages) {
        // TDLib introduces a chat before it names it; a message of another one cannot show.
        if (!state.chat(message.chatId)) {
            qCDebug(lcChats, "A found message's chat %lld is not known; its row is left out",
                    static_cast<long long>(message.chatId));
            continue;
        }
        if (_message({ChatSearchRow::Kind::Message, message.chatId, message.id}))
            continue;
        _messages.push_back(std::move(message));
        ++added;
    }
    _messagesState = MessagesState::Shown;
    // A page that brings nothing new yet names itself as the next would be asked for forever.
    _offset = added == 0 && found.nextOffset == offset ? std::string() : std::move(found.nextOffset);
    _rebuild();
}

void ChatSearchModel::setMessagesFailed(const QString &query, const std::string &offset, const QString &reason)
{
    if (query.trimmed() != _query || _query.isEmpty() || _messagesState != MessagesState::Loading || offset != _offset)
        return;
    _messagesState = MessagesState::Failed;
    _offset.clear();
    _failure = reason;
    _rebuild();
}

void ChatSearchModel::_rebuild()
{
    // Only chats that the session knows can be shown; TDLib introduces every chat it answers
    // with before the answer.
    const SessionState &state = _store->state();
    const auto knownToSession = [&state](std::vector<ChatId> chats) {
        std::erase_if(chats, [&state](ChatId chat) { return !state.chat(chat); });
        return chats;
    };
    const auto joined = [](const std::vector<ChatId> &first, const std::vector<ChatId> &then) {
        std::vector<ChatId> both = first;
        both.insert(both.end(), then.begin(), then.end());
        return both;
    };
    std::vector<ChatSearchRow> rows = mergeChatSearchResults(_loaded, knownToSession(joined(_known, _server)),
                                                             knownToSession(joined(_exact, _global)));
    using Kind = ChatSearchRow::Kind;
    if (!_query.isEmpty() && rows.empty())
        rows.push_back({Kind::NoChats});
    // The messages' section, once their first page is in (or failed).
    const bool firstPageIn = _messagesState == MessagesState::Shown || _messagesState == MessagesState::Failed
        || (_messagesState == MessagesState::Loading && !_offset.empty());
    if (!_query.isEmpty() && firstPageIn) {
        rows.push_back({Kind::MessagesHeading});
        for (const TelegramMessage &message : _messages)
            rows.push_back({Kind::Message, message.chatId, message.id});
        if (_messages.empty() && _messagesState != MessagesState::Failed)
            rows.push_back({Kind::NoMessages});
        if (_messagesState == MessagesState::Failed)
            rows.push_back({Kind::MessagesFailed});
    }
    if (rows == _rows)
        return;
    // More of the same (a further page) comes as inserted rows, so that the view keeps its place.
    if (!_rows.empty() && rows.size() > _rows.size() && std::equal(_rows.begin(), _rows.end(), rows.begin())) {
        beginInsertRows({}, static_cast<int>(_rows.size()), static_cast<int>(rows.size()) - 1);
        _rows = std::move(rows);
        endInsertRows();
        return;
    }
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

void ChatSearchModel::_changed(ChatId chat, const QList<int> &roles)
{
    for (std::size_t row = 0; row < _rows.size(); ++row) {
        const ChatSearchRow &at = _rows[row];
        if ((at.kind == ChatSearchRow::Kind::Chat || at.kind == ChatSearchRow::Kind::Message) && at.chatId == chat) {
            const QModelIndex changed = index(static_cast<int>(row), 0);
            Q_EMIT dataChanged(changed, changed, roles);
        }
    }
}

void ChatSearchModel::_apply(const SessionChange &change, const SessionState &)
{
    if (_rows.empty())
        return;
    if (const auto *chatChanged = std::get_if<session_change::ChatChanged>(&change)) {
        _changed(chatChanged->chatId);
        return;
    }
    if (std::holds_alternative<session_change::User>(change)
        || std::holds_alternative<session_change::ScopeNotifications>(change))
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

} // namespace corvelle
