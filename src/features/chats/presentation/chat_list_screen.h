// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/screen.h"
#include "features/telegram/domain/telegram_service.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QListView;
class QStackedLayout;
class QTabBar;
class QVBoxLayout;

namespace corvelle {

class AppBar;
class AvatarCache;
class ChatListActions;
class ChatListModel;
class ChatSearchPanel;
class Clock;

/// The chat list at "/main": a bar "Chats" with a refresh button, a search field, the user's
/// chat folders as tabs ("All chats" first, shown only when the user has folders), and the chats
/// of the chosen list as the session keeps them, live: rows come, move and change as TDLib
/// reports it. Each list has its own model and view for the screen's life, so that switching
/// tabs keeps each list's current row and scroll position. Each list's model loads its chats
/// (ChatListModel::fetchMore): the first when the list is first shown (the main list's when the
/// screen is), more as the user scrolls near the end, until TDLib has no more. Until the main
/// list's first chats are in, the screen shows that it is loading, or why they could not be
/// loaded.
///
/// The main list leads with an "Archived chats" row while the archive has chats; opening it shows
/// the archive in place of the main list, under a bar with a back arrow (Esc goes back too).
///
/// Typing in the search field shows the chats and the messages that match in place of the list
/// (ChatSearchPanel). A click on a row, or Enter on the current one, opens the chat
/// (chatActivated), or a found message in its chat (messageActivated). F5 and Ctrl+R
/// refresh the main list as the button does; Ctrl+1 to Ctrl+9 choose a tab; the keyboard moves
/// through the rows as well.
///
/// A row's menu (a right click, or the Menu key or Shift+F10 on the current row) holds what can be
/// done to its chat (ChatListActions: mute, pin, archive, mark read or unread, delete or leave),
/// and the actions' shortcuts work on the current row.
class ChatListScreen : public Screen {
    Q_OBJECT

public:
    explicit ChatListScreen(QWidget *parent = nullptr);
    ~ChatListScreen() override;

    static constexpr const char *kBarTitle = "Chats";
    static constexpr const char *kAllChatsTab = "All chats";
    static constexpr const char *kTabsName = "Chat folders";
    static constexpr const char *kEmptyMessage =
        "No chats yet. Once you have real Telegram credentials configured and are logged in, they show up here.";
    static constexpr const char *kEmptyFolderMessage = "No chats in this folder.";
    static constexpr const char *kEmptyArchiveMessage = "No archived chats.";
    /// How close to the end of the list (in rows) scrolling asks for more chats.
    static constexpr int kLoadMoreWithin = 20;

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

    static constexpr const char *kSignOutText = "Sign out…";
    static constexpr const char *kConnectionSettingsText = "Connection settings…";

    /// The list on show: the main list, a folder's, or the archive.
    ChatListRef shownList() const { return _shownList; }

Q_SIGNALS:
    /// The user opened a chat of the list.
    void chatActivated(ChatId chat);
    /// The user opened a message that the search found: its chat, at the message.
    void messageActivated(ChatId chat, MessageId message);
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

    QWidget *_makePage(BuildContext &context);
    void _makeBars(QVBoxLayout *layout, QWidget *page);
    void _makeTabs(QVBoxLayout *layout, QWidget *page);
    void _makeBody(QVBoxLayout *layout);
    /// What the body shows for the main list's loading.
    Content _mainContent() const;
    /// Shows the body for the main list's loading, when it changed.
    void _showContent();
    QWidget *_contentFor(const Content &content);
    ListPage &_page(const ChatListRef &list);
    /// A list's model, loading through the screen's service, on the view.
    ChatListModel *_makeModel(const ChatListRef &list, QListView *view);
    /// Shows the list (its first chats asked for, if they were not yet).
    void _showList(const ChatListRef &list);
    void _rebuildTabs();
    void _selectTab(int tab);
    void _openArchive();
    void _closeArchive();
    QListView *_visibleView() const;
    /// The list whose view (or its viewport) `watched` is, if any.
    const ChatListRef *_listOfView(const QObject *watched) const;
    /// Opens the menu of the list's row at `row`, at `globalPos` (the row's own place when null).
    void _openRowMenu(const ChatListRef &list, int row, std::optional<QPoint> globalPos);
    /// The row's menu and the actions' shortcuts, from the key or the context menu event on the
    /// list's view; whether the event was taken.
    bool _rowActionEvent(const ChatListRef &list, QEvent *event);
    void _searchEnded(bool focusList);

    /// Asks for more chats when the view shows rows near the end of what is loaded.
    void _loadMoreIfNearEnd();
    void _refresh();

    std::shared_ptr<TelegramService> _service;
    std::shared_ptr<SessionStore> _store;
    std::shared_ptr<AvatarCache> _avatars;
    ChatListActions *_actions = nullptr;
    Clock *_clock = nullptr;
    ChatId _openChat = 0;
    SessionStore::Subscription _foldersSubscription;
    AppBar *_bar = nullptr;
    AppBar *_archiveBar = nullptr;
    ChatSearchPanel *_search = nullptr;
    QTabBar *_tabs = nullptr;
    /// The list of each tab, in the tabs' order.
    std::vector<ChatListRef> _tabLists;
    /// The lists' content (holder) or the search's results.
    QStackedLayout *_bodyStack = nullptr;
    QWidget *_holder = nullptr;
    QStackedLayout *_contentHolder = nullptr;
    QPointer<QWidget> _content;
    Content _shown;
    /// The lists, shown in the holder from the main list's first load on.
    QWidget *_lists = nullptr;
    QStackedLayout *_listStack = nullptr;
    bool _listsShown = false;
    std::map<ChatListRef, ListPage> _pages;
    ChatListRef _shownList;
    /// The tab's list while the archive is shown in its place.
    ChatListRef _tabList;
    /// Whether the list on show takes the focus once it shows rows.
    bool _focusOnRows = false;
};

} // namespace corvelle
