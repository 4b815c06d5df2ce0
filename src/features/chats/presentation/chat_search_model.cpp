// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_search_model.h"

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

ChatId ChatSearchModel::chatIdAt(int row) const
{
    return _rows[static_cast<std::size_t>(row)].chatId;
}

int ChatSearchModel::firstChatRow() const
{
    for (std::size_t row = 0; row < _rows.size(); ++row)
        if (_rows[row].kind == ChatSearchRow::Kind::Chat)
            return static_cast<int>(row);
    return -1;
}

QVariant ChatSearchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatSearchRow &row = _rows[static_cast<std::size_t>(index.row())];
    if (row.kind == ChatSearchRow::Kind::GlobalHeading) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString::fromLatin1(kGlobalHeading);
        if (role == kHeadingRole)
            return true;
        return {};
    }
    if (role == kHeadingRole)
        return false;
    const SessionState &state = _store->state();
    const TelegramChatInfo *chat = state.chat(row.chatId);
    if (!chat)
        return {};
    if (role == ChatListModel::AvatarRole)
        return _avatars ? _avatars->chatImage(chat->id, ChatListModel::kAvatarPixels) : QImage();
    return chatRowData(state, *chat, nullptr, role);
}

Qt::ItemFlags ChatSearchModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A chat row opens its chat (selectable for a reader's Toggle, as in the chat list); the
    // heading is read, not opened.
    if (_rows[static_cast<std::size_t>(index.row())].kind == ChatSearchRow::Kind::GlobalHeading)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ChatSearchModel::setQuery(const QString &query)
{
    _query = query.trimmed();
    _loaded = loadedChatsMatching(_store->state(), _query);
    _known.clear();
    _global.clear();
    _rebuild();
}

void ChatSearchModel::setKnownResults(const QString &query, std::vector<ChatId> chats)
{
    if (query.trimmed() != _query || _query.isEmpty())
        return;
    _known = std::move(chats);
    _rebuild();
}

void ChatSearchModel::setGlobalResults(const QString &query, std::vector<ChatId> chats)
{
    if (query.trimmed() != _query || _query.isEmpty())
        return;
    _global = std::move(chats);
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
    std::vector<ChatSearchRow> rows = mergeChatSearchResults(_loaded, knownToSession(_known), knownToSession(_global));
    if (rows == _rows)
        return;
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

void ChatSearchModel::_changed(ChatId chat, const QList<int> &roles)
{
    for (std::size_t row = 0; row < _rows.size(); ++row) {
        if (_rows[row].kind == ChatSearchRow::Kind::Chat && _rows[row].chatId == chat) {
            const QModelIndex at = index(static_cast<int>(row), 0);
            Q_EMIT dataChanged(at, at, roles);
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
