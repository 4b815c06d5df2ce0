// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/screen.h"
#include "features/telegram/domain/telegram_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QLineEdit;
class QListView;
class QStackedLayout;
class QTabBar;
class QTimer;

namespace corvelle {

class AppBar;
class AvatarCache;
class ChatListModel;
class ChatSearchModel;

/// The chat list at "/main": a bar "Chats" with a refresh button, a search field, the user's
/// chat folders as tabs ("All chats" first, shown only when the user has folders), and the chats
/// of the chosen list as the session keeps them, live: rows come, move and change as TDLib
/// reports it. Each list has its own model and view for the screen's life, so that switching
/// tabs keeps each list's current row and scroll position. A list's first chats are asked for
/// when it is first shown (the main list's when the screen is), more as the user scrolls near
/// the end, until TDLib has no more.
///
/// The main list leads with an "Archived chats" row while the archive has chats; opening it shows
/// the archive in place of the main list, under a bar with a back arrow (Esc goes back too).
///
/// Typing in the search field shows the chats that match in place of the list: the loaded chats
/// whose titles contain the text, then TDLib's own finds and, under "Global results", the
/// server's. A click on a row, or Enter on the current one, opens the chat (chatActivated). F5
/// and Ctrl+R refresh as the button does; Ctrl+F and Ctrl+K go to the search field; Ctrl+1 to
/// Ctrl+9 choose a tab; the keyboard moves through the rows as well.
class ChatListScreen : public Screen {
    Q_OBJECT

public:
    explicit ChatListScreen(QWidget *parent = nullptr);
    ~ChatListScreen() override;

    static constexpr const char *barTitle = "Chats";
    static constexpr const char *allChatsTab = "All chats";
    static constexpr const char *tabsName = "Chat folders";
    static constexpr const char *searchPlaceholder = "Search";
    static constexpr const char *searchName = "Search chats";
    static constexpr const char *searchResultsName = "Search results";
    static constexpr const char *emptyMessage =
        "No chats yet. Once you have real Telegram credentials configured and are logged in, they show up here.";
    static constexpr const char *emptyFolderMessage = "No chats in this folder.";
    static constexpr const char *emptyArchiveMessage = "No archived chats.";
    static constexpr const char *noResultsMessage = "No chats found.";
    /// How close to the end of the list (in rows) scrolling asks for more chats.
    static constexpr int kLoadMoreWithin = 20;
    /// How long the search waits after the last key before it asks TDLib, in milliseconds.
    static constexpr int kSearchDelay = 200;
    /// How many chats each of TDLib's searches asks for.
    static constexpr int kSearchLimit = 50;

    /// Gives the list on show (or the search's results) the keyboard focus, its current row
    /// kept.
    void focusList();
    /// Marks the row of the chat whose conversation is open (0: none) in every list.
    void setOpenChat(ChatId chat);
    /// Makes the chat's row the current one, scrolled into view, when the chat is in the list.
    void setCurrentChat(ChatId chat);
    /// The chat `step` rows below `from` (above, for a negative step) in the list on show,
    /// counted from before the first row (after the last, for a negative step) when `from` is
    /// not in the list. With `unreadOnly`, the nearest such chat with unread messages (or marked
    /// as unread). Nothing past either end.
    std::optional<ChatId> chatBeside(std::optional<ChatId> from, int step, bool unreadOnly = false) const;

    static constexpr const char *signOutText = "Sign out…";
    static constexpr const char *connectionSettingsText = "Connection settings…";

    /// The list on show: the main list, a folder's, or the archive.
    ChatListRef shownList() const { return _shownList; }

Q_SIGNALS:
    /// The user opened a chat of the list.
    void chatActivated(ChatId chat);
    /// The user chose "Sign out…" in the bar's menu; nothing is asked or sent yet.
    void signOutRequested();
    /// The user chose "Connection settings…" in the bar's menu.
    void connectionSettingsRequested();

protected:
    QWidget *build(BuildContext &context) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// What the body shows: the placeholder, a message, or the live lists.
    struct LiveList {
        friend bool operator==(const LiveList &, const LiveList &) = default;
    };
    using Content = std::variant<std::monostate, QString, LiveList>;

    /// One list's page: its view and its model, made when the list is first shown.
    struct ListPage {
        QWidget *page = nullptr;
        QListView *view = nullptr;
        ChatListModel *model = nullptr;
    };
    /// How far a list is loaded.
    struct LoadState {
        bool asked = false;
        bool loading = false;
        bool allLoaded = false;
    };

    QWidget *_makePage(BuildContext &context);
    QWidget *_contentFor(const Content &content);
    ListPage &_page(const ChatListRef &list);
    /// Makes a view of the screen's kind: rows that open, never selected, a reader's Toggle
    /// opening the row too; `open` gets the row.
    QListView *_makeView(const QString &name, const std::function<void(int row)> &open);
    /// Shows the list (its first chats asked for, if they were not yet).
    void _showList(const ChatListRef &list);
    void _rebuildTabs();
    void _selectTab(int tab);
    void _openArchive();
    void _closeArchive();
    QListView *_visibleView() const;

    /// Asks for more chats when the view shows rows near the end of what is loaded.
    void _loadMoreIfNearEnd();
    void _startLoad(const ChatListRef &list);
    QCoro::Task<> _load(ChatListRef list);

    void _searchEdited(const QString &text);
    bool _searching() const;
    void _leaveSearch();
    void _openFirstResult();
    QCoro::Task<> _searchKnown(QString query);
    QCoro::Task<> _searchGlobal(QString query);

    std::shared_ptr<TelegramService> _service;
    std::shared_ptr<SessionStore> _store;
    std::shared_ptr<AvatarCache> _avatars;
    ChatId _openChat = 0;
    SessionStore::Subscription _foldersSubscription;
    AppBar *_bar = nullptr;
    AppBar *_archiveBar = nullptr;
    QLineEdit *_search = nullptr;
    QTabBar *_tabs = nullptr;
    /// The list of each tab, in the tabs' order.
    std::vector<ChatListRef> _tabLists;
    /// The lists' content (holder) or the search's results.
    QStackedLayout *_bodyStack = nullptr;
    QWidget *_holder = nullptr;
    QStackedLayout *_contentHolder = nullptr;
    QPointer<QWidget> _content;
    Content _shown;
    QWidget *_lists = nullptr;
    QStackedLayout *_listStack = nullptr;
    std::map<ChatListRef, ListPage> _pages;
    std::map<ChatListRef, LoadState> _loads;
    ChatListRef _shownList;
    /// The tab's list while the archive is shown in its place.
    ChatListRef _tabList;
    /// Whether the list on show takes the focus once it shows rows.
    bool _focusOnRows = false;

    QWidget *_searchPage = nullptr;
    QListView *_searchView = nullptr;
    ChatSearchModel *_searchModel = nullptr;
    QTimer *_searchTimer = nullptr;
};

} // namespace corvelle
