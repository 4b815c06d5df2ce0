#pragma once

#include "core/ui/screen.h"
#include "features/telegram/domain/telegram_service.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>

#include <variant>

class QStackedLayout;
class QListView;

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

/// Paints one chat row: the title (wrapping), the preview on one line when there is one, the
/// unread badge from 1 up, and a divider under every row but the last. Rows are painted, not
/// made of widgets, so a long list costs what the visible rows cost.
class ChatTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

/// The chat list at "/main": a bar "Chats" with a refresh button, and the chats of the main
/// chat list as the scope's chat list value gives them. It only shows: rows do not open.
class ChatListScreen : public Screen {
    Q_OBJECT

public:
    explicit ChatListScreen(QWidget *parent = nullptr);

    static constexpr const char *barTitle = "Chats";
    static constexpr const char *emptyMessage =
        "No chats yet. Once you have real Telegram credentials configured and are logged in, they show up here.";

protected:
    QWidget *build(BuildContext &context) override;

private:
    /// What the body shows: the placeholder, a message, or one loaded list.
    using Content = std::variant<std::monostate, QString, TelegramChatList>;

    QWidget *_contentFor(const Content &content);

    QStackedLayout *_contentHolder = nullptr;
    QPointer<QWidget> _content;
    Content _shown;
};

} // namespace corvelle
