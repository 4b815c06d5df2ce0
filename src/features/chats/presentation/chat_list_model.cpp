#include "features/chats/presentation/chat_list_model.h"

namespace corvelle {

ChatListModel::ChatListModel(TelegramChatList chats, QObject *parent)
    : QAbstractListModel(parent)
    , _chats(std::move(chats))
{
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_chats->size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TelegramChat &row = chat(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(row.title);
    case Qt::AccessibleTextRole: {
        QString text = QString::fromStdString(row.title);
        if (row.lastMessagePreview)
            text += QStringLiteral(", ") + QString::fromStdString(*row.lastMessagePreview);
        if (row.unreadCount >= 1)
            text += QStringLiteral(", %1 unread").arg(row.unreadCount);
        return text;
    }
    case PreviewRole:
        return row.lastMessagePreview ? QString::fromStdString(*row.lastMessagePreview) : QVariant();
    case HasPreviewRole:
        return row.lastMessagePreview.has_value();
    case UnreadCountRole:
        return QVariant::fromValue<qint64>(row.unreadCount);
    default:
        return {};
    }
}

Qt::ItemFlags ChatListModel::flags(const QModelIndex &index) const
{
    // Rows only show: they cannot be selected or opened.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace corvelle
