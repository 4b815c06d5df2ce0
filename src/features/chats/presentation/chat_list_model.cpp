// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_list_model.h"

#include "core/ui/avatar_image.h"
#include "features/telegram/domain/message_words.h"

#include <QDateTime>

#include <algorithm>

namespace corvelle {

namespace {

QString previewText(const SessionState &state, const TelegramMessage &message)
{
    return QString::fromStdString(previewOf(state, message));
}

/// How many of the archive's first chats its row names.
constexpr int kArchivePreviewChats = 3;

} // namespace

QVariant chatRowData(const SessionState &state, const TelegramChatInfo &chat, const ChatListRef *list, int role)
{
    const TelegramMessage *last = chat.lastMessage ? &*chat.lastMessage : nullptr;
    const bool hasDraft = chat.draft && !chat.draft->text.empty();
    const auto previewSender = [&]() -> QString {
        if (!last || !showsSenders(chat.kind) || isServiceContent(last->content.kind))
            return QString();
        return QString::fromStdString(senderNameOf(state, *last, true));
    };
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(chat.title);
    case Qt::AccessibleTextRole: {
        QString text = QString::fromStdString(chat.title);
        if (hasDraft) {
            text += QStringLiteral(", Draft: ") + QString::fromStdString(chat.draft->text);
        } else if (last) {
            const QString sender = previewSender();
            text += QStringLiteral(", ") + (sender.isEmpty() ? QString() : sender + QStringLiteral(": "))
                + previewText(state, *last);
        }
        if (chat.unreadCount >= 1)
            text += QStringLiteral(", %1 unread").arg(chat.unreadCount);
        return text;
    }
    case ChatListModel::PreviewRole:
        return last ? previewText(state, *last) : QVariant();
    case ChatListModel::HasPreviewRole:
        return last != nullptr;
    case ChatListModel::UnreadCountRole:
        return QVariant::fromValue<qint64>(chat.unreadCount);
    case ChatListModel::PreviewSenderRole:
        return previewSender();
    case ChatListModel::DraftRole:
        return hasDraft ? QString::fromStdString(chat.draft->text) : QVariant();
    case ChatListModel::UnreadMentionCountRole:
        return chat.unreadMentionCount;
    case ChatListModel::MarkedAsUnreadRole:
        return chat.isMarkedAsUnread;
    case ChatListModel::MutedRole:
        return state.isMuted(chat);
    case ChatListModel::PinnedRole: {
        const ChatPosition *position = list ? chat.positionIn(*list) : nullptr;
        return position && position->isPinned;
    }
    case ChatListModel::LastMessageDateRole:
        return last && last->date > 0 ? QDateTime::fromSecsSinceEpoch(last->date) : QDateTime();
    case ChatListModel::OutgoingStatusRole:
        if (!last || !last->isOutgoing)
            return int(ChatListModel::NotOutgoing);
        return int(last->id <= chat.lastReadOutboxMessageId ? ChatListModel::Read : ChatListModel::Sent);
    case ChatListModel::InitialsRole:
        return initialsOf(QString::fromStdString(chat.title));
    case ChatListModel::ChatIdRole:
        return QVariant::fromValue<qint64>(chat.id);
    case ChatListModel::ArchiveRowRole:
        return false;
    default:
        return {};
    }
}

ChatListModel::ChatListModel(std::shared_ptr<SessionStore> store, ChatListRef list,
                             std::shared_ptr<AvatarCache> avatars, QObject *parent)
    : QAbstractListModel(parent)
    , _store(std::move(store))
    , _list(list)
    , _avatars(std::move(avatars))
{
    if (_avatars)
        connect(_avatars.get(), &AvatarCache::avatarChanged, this, [this](const MessageSender &owner) {
            if (owner.kind == MessageSender::Kind::Chat)
                _changed(owner.id, {AvatarRole});
        });
    // The current state, then every change after it.
    const ChatListOrder &order = _store->state().list(_list);
    _rows.reserve(static_cast<std::size_t>(order.size()));
    for (const ChatListOrder::Entry &entry : order.entries())
        _rows.push_back(entry.chatId);
    _subscription =
        _store->subscribe([this](const SessionChange &change, const SessionState &state) { _apply(change, state); });
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size()) + _lead;
}

ChatId ChatListModel::chatIdAt(int row) const
{
    if (isArchiveRow(row))
        return 0;
    return _rows[static_cast<std::size_t>(row - _lead)];
}

int ChatListModel::rowOf(ChatId chatId) const
{
    const SessionState &state = _store->state();
    const TelegramChatInfo *chat = state.chat(chatId);
    const ChatPosition *position = chat ? chat->positionIn(_list) : nullptr;
    if (!position)
        return -1;
    const int row = state.list(_list).indexOf({position->order, chatId});
    // The store may be ahead of the rows while a fold's moves are handed out one by one.
    return row >= 0 && row < static_cast<int>(_rows.size()) && _rows[static_cast<std::size_t>(row)] == chatId
        ? row + _lead
        : -1;
}

void ChatListModel::setArchiveRow(bool shown)
{
    _archiveRowWanted = shown;
    _archiveChanged();
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (isArchiveRow(index.row()))
        return _archiveData(role);
    const SessionState &state = _store->state();
    const TelegramChatInfo *chat = state.chat(chatIdAt(index.row()));
    if (!chat)
        return {};
    if (role == AvatarRole)
        return _avatars ? _avatars->chatImage(chat->id, kAvatarPixels) : QImage();
    return chatRowData(state, *chat, &_list, role);
}

QVariant ChatListModel::_archiveData(int role) const
{
    const SessionState &state = _store->state();
    const std::int32_t unread = state.unreadChats(ChatListRef::archive()).unreadCount;
    const auto preview = [&] {
        QStringList titles;
        const ChatListOrder &archive = state.list(ChatListRef::archive());
        for (int row = 0; row < archive.size() && titles.size() < kArchivePreviewChats; ++row)
            if (const TelegramChatInfo *chat = state.chat(archive.chatAt(row)))
                titles << QString::fromStdString(chat->title);
        return titles.join(QStringLiteral(", "));
    };
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromLatin1(kArchiveTitle);
    case Qt::AccessibleTextRole: {
        QString text = QString::fromLatin1(kArchiveTitle);
        if (unread >= 1)
            text += QStringLiteral(", %1 unread").arg(unread);
        return text;
    }
    case PreviewRole:
        return preview();
    case HasPreviewRole:
        return true;
    case UnreadCountRole:
        return QVariant::fromValue<qint64>(unread);
    // The archive is where quiet chats go: its count is shown in the muted colour.
    case MutedRole:
        return true;
    case UnreadMentionCountRole:
        return 0;
    case MarkedAsUnreadRole:
    case PinnedRole:
        return false;
    case LastMessageDateRole:
        return QDateTime();
    case OutgoingStatusRole:
        return int(NotOutgoing);
    case AvatarRole:
        return QImage();
    case InitialsRole:
        return QString();
    case ChatIdRole:
        return QVariant::fromValue<qint64>(0);
    case ArchiveRowRole:
        return true;
    default:
        return {};
    }
}

Qt::ItemFlags ChatListModel::flags(const QModelIndex &index) const
{
    // Rows open a chat. Selectable only so that a screen reader's Toggle can select one, which
    // the screen takes as opening it; the view itself never selects a row.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void ChatListModel::_changed(ChatId chatId, const QList<int> &roles)
{
    const int row = rowOf(chatId);
    if (row < 0)
        return;
    const QModelIndex at = index(row, 0);
    Q_EMIT dataChanged(at, at, roles);
}

void ChatListModel::_archiveChanged()
{
    const SessionState &state = _store->state();
    const bool archiveHasChats =
        !state.list(ChatListRef::archive()).empty() || state.unreadChats(ChatListRef::archive()).totalCount > 0;
    const int lead = _archiveRowWanted && archiveHasChats ? 1 : 0;
    if (lead == _lead) {
        if (_lead == 1)
            Q_EMIT dataChanged(index(0, 0), index(0, 0));
        return;
    }
    if (lead == 1) {
        beginInsertRows({}, 0, 0);
        _lead = 1;
        endInsertRows();
    } else {
        beginRemoveRows({}, 0, 0);
        _lead = 0;
        endRemoveRows();
    }
}

void ChatListModel::_apply(const SessionChange &change, const SessionState &state)
{
    if (const auto *moved = std::get_if<session_change::ChatMoved>(&change)) {
        // The archive's row comes and goes with the archive's chats and names its first ones.
        if (_archiveRowWanted && moved->list == ChatListRef::archive()
            && (moved->from < kArchivePreviewChats || moved->to < kArchivePreviewChats))
            _archiveChanged();
        if (moved->list != _list)
            return;
        const auto rows = [this] { return _rows.begin(); };
        const int from = moved->from + _lead;
        const int to = moved->to + _lead;
        if (moved->from < 0) {
            beginInsertRows({}, to, to);
            _rows.insert(rows() + moved->to, moved->chatId);
            endInsertRows();
        } else if (moved->to < 0) {
            beginRemoveRows({}, from, from);
            _rows.erase(rows() + moved->from);
            endRemoveRows();
        } else if (moved->from != moved->to) {
            // Qt names the row before which the moved row lands, counted before the move.
            beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
            if (moved->to > moved->from)
                std::rotate(rows() + moved->from, rows() + moved->from + 1, rows() + moved->to + 1);
            else
                std::rotate(rows() + moved->to, rows() + moved->from, rows() + moved->from + 1);
            endMoveRows();
        }
        return;
    }
    if (const auto *count = std::get_if<session_change::UnreadChatCount>(&change)) {
        if (_archiveRowWanted && count->list == ChatListRef::archive())
            _archiveChanged();
        return;
    }
    if (const auto *chatChanged = std::get_if<session_change::ChatChanged>(&change)) {
        const TelegramChatInfo *chat = state.chat(chatChanged->chatId);
        // The archive's row names its first chats.
        if (_lead == 1 && (chatChanged->fields & ChatTitleField) && chat && chat->positionIn(ChatListRef::archive()))
            Q_EMIT dataChanged(index(0, 0), index(0, 0), {PreviewRole});
        _changed(chatChanged->chatId);
        return;
    }
    if (const auto *user = std::get_if<session_change::User>(&change)) {
        // A sender's name shows in the previews of group chats; which rows name this user is not
        // kept, and names change seldom, so the rows on screen are asked again.
        (void)user;
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0),
                               {PreviewRole, PreviewSenderRole, Qt::AccessibleTextRole});
        return;
    }
    if (std::holds_alternative<session_change::ScopeNotifications>(change)) {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {MutedRole});
    }
}

void ChatListModel::loadFrom(std::shared_ptr<TelegramService> service, Clock &clock)
{
    delete _loader;
    _loader = new ChatListLoader(std::move(service), _list, clock, this);
}

bool ChatListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && _loader && _loader->canLoadMore();
}

void ChatListModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && _loader)
        _loader->loadMore();
}

} // namespace corvelle
