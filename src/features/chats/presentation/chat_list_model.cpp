#include "features/chats/presentation/chat_list_model.h"

#include "core/ui/avatar_image.h"
#include "features/telegram/domain/message_words.h"

#include <QDateTime>

#include <algorithm>

namespace corvelle {

namespace {

/// How large a downloaded photo is kept: twice the avatar's size, for screens at scale 2.
constexpr int kAvatarPixels = 96;

QString previewText(const SessionState &state, const TelegramMessage &message)
{
    return QString::fromStdString(previewOf(state, message));
}

} // namespace

ChatListModel::ChatListModel(std::shared_ptr<SessionStore> store, ChatListRef list, RequestDownload requestDownload,
                             QObject *parent)
    : QAbstractListModel(parent)
    , _store(std::move(store))
    , _list(list)
    , _requestDownload(std::move(requestDownload))
{
    // The current state, then every change after it.
    const ChatListOrder &order = _store->state().list(_list);
    _rows.reserve(static_cast<std::size_t>(order.size()));
    for (const ChatListOrder::Entry &entry : order.entries())
        _rows.push_back(entry.chatId);
    _subscription = _store->subscribe(
        [this](const SessionChange &change, const SessionState &state) { _apply(change, state); });
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

ChatId ChatListModel::chatIdAt(int row) const
{
    return _rows[static_cast<std::size_t>(row)];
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
    return row >= 0 && row < rowCount() && _rows[static_cast<std::size_t>(row)] == chatId ? row : -1;
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SessionState &state = _store->state();
    const TelegramChatInfo *chat = state.chat(chatIdAt(index.row()));
    if (!chat)
        return {};
    const TelegramMessage *last = chat->lastMessage ? &*chat->lastMessage : nullptr;
    const bool hasDraft = chat->draft && !chat->draft->text.empty();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(chat->title);
    case Qt::AccessibleTextRole: {
        QString text = QString::fromStdString(chat->title);
        if (hasDraft) {
            text += QStringLiteral(", Draft: ") + QString::fromStdString(chat->draft->text);
        } else if (last) {
            const QString sender = data(index, PreviewSenderRole).toString();
            text += QStringLiteral(", ") + (sender.isEmpty() ? QString() : sender + QStringLiteral(": "))
                    + previewText(state, *last);
        }
        if (chat->unreadCount >= 1)
            text += QStringLiteral(", %1 unread").arg(chat->unreadCount);
        return text;
    }
    case PreviewRole:
        return last ? previewText(state, *last) : QVariant();
    case HasPreviewRole:
        return last != nullptr;
    case UnreadCountRole:
        return QVariant::fromValue<qint64>(chat->unreadCount);
    case PreviewSenderRole:
        if (!last || !showsSenders(chat->kind) || isServiceContent(last->content.kind))
            return QString();
        return QString::fromStdString(senderNameOf(state, *last, true));
    case DraftRole:
        return hasDraft ? QString::fromStdString(chat->draft->text) : QVariant();
    case UnreadMentionCountRole:
        return chat->unreadMentionCount;
    case MarkedAsUnreadRole:
        return chat->isMarkedAsUnread;
    case MutedRole:
        return state.isMuted(*chat);
    case PinnedRole: {
        const ChatPosition *position = chat->positionIn(_list);
        return position && position->isPinned;
    }
    case LastMessageDateRole:
        return last && last->date > 0 ? QDateTime::fromSecsSinceEpoch(last->date) : QDateTime();
    case OutgoingStatusRole:
        if (!last || !last->isOutgoing)
            return int(NotOutgoing);
        return int(last->id <= chat->lastReadOutboxMessageId ? Read : Sent);
    case AvatarRole:
        return _avatar(*chat);
    case InitialsRole:
        return initialsOf(QString::fromStdString(chat->title));
    case ChatIdRole:
        return QVariant::fromValue<qint64>(chat->id);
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

QImage ChatListModel::_avatar(const TelegramChatInfo &chat) const
{
    if (!chat.photo)
        return {};
    const FileId fileId = chat.photo->smallFileId;
    if (const auto cached = _avatarImages.find(fileId); cached != _avatarImages.end())
        return cached->second;
    const TelegramFile *file = _store->state().file(fileId);
    if (file && file->isDownloadingCompleted && !file->localPath.empty()) {
        QImage image(QString::fromStdString(file->localPath));
        if (!image.isNull()) {
            image = image.scaled(kAvatarPixels, kAvatarPixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            _avatarImages.emplace(fileId, image);
            return image;
        }
    } else if (fileId > 0 && _avatarFiles.emplace(fileId, chat.id).second && _requestDownload) {
        // Once per file: the download's progress comes back as file updates.
        _requestDownload(fileId);
    }
    if (chat.photo->minithumbnail) {
        const std::string &jpeg = chat.photo->minithumbnail->jpeg;
        const QImage thumbnail = QImage::fromData(
            QByteArrayView(reinterpret_cast<const uchar *>(jpeg.data()), static_cast<qsizetype>(jpeg.size())), "JPEG");
        // Scaled up smoothly from a few pixels, it is blurred as it should be.
        if (!thumbnail.isNull())
            return thumbnail.scaled(kAvatarPixels, kAvatarPixels, Qt::KeepAspectRatioByExpanding,
                                    Qt::SmoothTransformation);
    }
    return {};
}

void ChatListModel::_changed(ChatId chatId, const QList<int> &roles)
{
    const int row = rowOf(chatId);
    if (row < 0)
        return;
    const QModelIndex at = index(row, 0);
    Q_EMIT dataChanged(at, at, roles);
}

void ChatListModel::_apply(const SessionChange &change, const SessionState &state)
{
    if (const auto *moved = std::get_if<session_change::ChatMoved>(&change)) {
        if (moved->list != _list)
            return;
        const auto rows = [this] { return _rows.begin(); };
        if (moved->from < 0) {
            beginInsertRows({}, moved->to, moved->to);
            _rows.insert(rows() + moved->to, moved->chatId);
            endInsertRows();
        } else if (moved->to < 0) {
            beginRemoveRows({}, moved->from, moved->from);
            _rows.erase(rows() + moved->from);
            endRemoveRows();
        } else if (moved->from != moved->to) {
            // Qt names the row before which the moved row lands, counted before the move.
            beginMoveRows({}, moved->from, moved->from, {}, moved->to > moved->from ? moved->to + 1 : moved->to);
            if (moved->to > moved->from)
                std::rotate(rows() + moved->from, rows() + moved->from + 1, rows() + moved->to + 1);
            else
                std::rotate(rows() + moved->to, rows() + moved->from, rows() + moved->from + 1);
            endMoveRows();
        }
        return;
    }
    if (const auto *chatChanged = std::get_if<session_change::ChatChanged>(&change)) {
        if (chatChanged->fields & ChatPhotoField) {
            if (const TelegramChatInfo *chat = state.chat(chatChanged->chatId); chat && chat->photo)
                _avatarImages.erase(chat->photo->smallFileId);
        }
        _changed(chatChanged->chatId);
        return;
    }
    if (const auto *file = std::get_if<session_change::File>(&change)) {
        const auto asked = _avatarFiles.find(file->fileId);
        if (asked == _avatarFiles.end())
            return;
        const TelegramFile *now = state.file(file->fileId);
        if (now && now->isDownloadingCompleted) {
            _avatarImages.erase(file->fileId);
            _changed(asked->second, {AvatarRole});
        }
        return;
    }
    if (const auto *user = std::get_if<session_change::User>(&change)) {
        // A sender's name shows in the previews of group chats; which rows name this user is not
        // kept, and names change seldom, so the rows on screen are asked again.
        (void)user;
        if (!_rows.empty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {PreviewRole, PreviewSenderRole, Qt::AccessibleTextRole});
        return;
    }
    if (std::holds_alternative<session_change::ScopeNotifications>(change)) {
        if (!_rows.empty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {MutedRole});
    }
}

} // namespace corvelle
