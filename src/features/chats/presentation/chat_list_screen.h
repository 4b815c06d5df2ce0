#pragma once

#include "core/ui/screen.h"
#include "features/telegram/domain/telegram_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QListView;
class QStackedLayout;

namespace corvelle {

class ChatListModel;

/// The chat list at "/main": a bar "Chats" with a refresh button, and the chats of the main
/// chat list as the session keeps them, live: rows come, move and change as TDLib reports it.
/// The first chats are asked for when the screen is shown; more as the user scrolls near the
/// end, until TDLib has no more. A click on a row, or Enter on the current one, opens the chat
/// (chatActivated). F5 and Ctrl+R refresh as the button does; the keyboard moves through the
/// rows as well.
class ChatListScreen : public Screen {
    Q_OBJECT

public:
    explicit ChatListScreen(QWidget *parent = nullptr);
    ~ChatListScreen() override;

    static constexpr const char *barTitle = "Chats";
    static constexpr const char *emptyMessage =
        "No chats yet. Once you have real Telegram credentials configured and are logged in, they show up here.";
    /// How close to the end of the list (in rows) scrolling asks for more chats.
    static constexpr int loadMoreWithin = 20;

    /// Gives the list the keyboard focus, its current row kept.
    void focusList();
    /// Makes the chat's row the current one, scrolled into view, when the chat is in the list.
    void setCurrentChat(ChatId chat);
    /// The chat `step` rows below `from` (above, for a negative step) in the list on show,
    /// counted from before the first row (after the last, for a negative step) when `from` is
    /// not in the list. With `unreadOnly`, the nearest such chat with unread messages (or marked
    /// as unread). Nothing past either end.
    std::optional<ChatId> chatBeside(std::optional<ChatId> from, int step, bool unreadOnly = false) const;

    static constexpr const char *signOutText = "Sign out…";

Q_SIGNALS:
    /// The user opened a chat of the list.
    void chatActivated(ChatId chat);
    /// The user chose "Sign out…" in the bar's menu; nothing is asked or sent yet.
    void signOutRequested();

protected:
    QWidget *build(BuildContext &context) override;

private:
    /// What the body shows: the placeholder, a message, or the live list.
    struct LiveList {
        friend bool operator==(const LiveList &, const LiveList &) = default;
    };
    using Content = std::variant<std::monostate, QString, LiveList>;

    QWidget *_contentFor(const Content &content);
    QWidget *_makeList();
    /// Asks for more chats when the view shows rows near the end of what is loaded.
    void _loadMoreIfNearEnd();
    QCoro::Task<> _loadMore();
    void _requestDownload(FileId file);

    std::shared_ptr<TelegramService> _service;
    QStackedLayout *_contentHolder = nullptr;
    QPointer<QWidget> _content;
    Content _shown;
    QPointer<QListView> _view;
    ChatListModel *_model = nullptr;
    bool _allLoaded = false;
    bool _loadingMore = false;
};

} // namespace corvelle
