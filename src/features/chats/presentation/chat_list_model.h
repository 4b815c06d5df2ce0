#pragma once

#include "features/telegram/domain/telegram_chat.h"

#include <QAbstractListModel>

namespace corvelle {

/// The rows of one loaded chat list, for a list view.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { PreviewRole = Qt::UserRole + 1, HasPreviewRole, UnreadCountRole };

    explicit ChatListModel(TelegramChatList chats, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const TelegramChat &chat(int row) const { return (*_chats)[row]; }

private:
    TelegramChatList _chats;
};

} // namespace corvelle
