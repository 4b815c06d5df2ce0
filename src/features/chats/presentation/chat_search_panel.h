// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/telegram_service.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <string>

class QLineEdit;
class QListView;
class QTimer;

namespace corvelle {

class AvatarCache;
class ChatSearchModel;

/// The search: a search field, and what matches what it holds, which shows in place of the chat
/// lists. First the chats: the loaded chats whose titles contain the text at once, then, once the
/// typing pauses, the user's chats that TDLib finds (among those it knows, and on the server)
/// and, under "Global results", the public chats, groups, channels and bots that the server finds
/// by title or username, led by the one whose username the text is ("No chats found" when there
/// are none). A public chat opens as any other; whoever shows it offers to join it. Then, under "Messages", the messages of every chat that match, a page at
/// a time as the user scrolls down ("No messages found" when there are none). The panel is the
/// results; the screen places the field (fieldRow) where it wants it, and shows the panel in
/// place of its lists between searchStarted and searchEnded.
///
/// A click on a result, Enter on the current one, or Enter in the field (the first result) opens
/// the chat (chatActivated), or the message in its chat (messageActivated). Down in the field
/// goes to the first result; Esc in the field or the results clears the search. Ctrl+F and Ctrl+K
/// go to the field from anywhere in the window.
class ChatSearchPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kPlaceholder = "Search";
    static constexpr const char *kFieldName = "Search chats";
    static constexpr const char *kResultsName = "Search results";
    /// How long the search waits after the last key before it asks TDLib, in milliseconds.
    static constexpr int kSearchDelay = 200;
    /// How many chats each of TDLib's searches asks for.
    static constexpr int kSearchLimit = 50;
    /// How many messages a page of the search of messages asks for.
    static constexpr int kMessagesPageSize = 50;

    ChatSearchPanel(std::shared_ptr<TelegramService> service, std::shared_ptr<AvatarCache> avatars,
                    QWidget *parent = nullptr);
    ~ChatSearchPanel() override;

    /// The row that holds the search field, for the screen to place.
    QWidget *fieldRow() const { return _fieldRow; }
    QLineEdit *field() const { return _field; }
    /// The results' view.
    QListView *view() const { return _view; }
    /// Whether a search is on: the field holds a query, and the results are to show.
    bool isSearching() const { return _searching; }
    /// Clears the search (searchEnded asks for the list's focus).
    void leave();

Q_SIGNALS:
    /// The user opened a chat of the results.
    void chatActivated(ChatId chat);
    /// The user opened a message of the results: its chat, at the message.
    void messageActivated(ChatId chat, MessageId message);
    /// A query was typed: the results are to show in place of the lists.
    void searchStarted();
    /// The query is gone: the lists are to show again, with the focus when `focusList`.
    void searchEnded(bool focusList);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _makeField();
    void _makeResults();
    void _edited(const QString &text);
    void _openFirstResult();
    /// Opens what the row shows: a chat, or a message in its chat.
    void _open(int row);
    /// Asks TDLib for the page of messages that the model wants.
    void _searchMessages(const QString &query, const std::string &offset);
    /// Which of TDLib's searches of chats an answer is from.
    enum class ChatSource : std::uint8_t { Known, Server, Public, Username };
    /// Shows what one of TDLib's searches for `query` found.
    QCoro::Task<> _takeResults(QCoro::Task<ChatIdList> sent, QString query, ChatSource source);
    QCoro::Task<> _takeMessages(QCoro::Task<FoundMessages> sent, QString query, std::string offset);

    std::shared_ptr<TelegramService> _service;
    std::shared_ptr<AvatarCache> _avatars;
    QWidget *_fieldRow = nullptr;
    QLineEdit *_field = nullptr;
    QListView *_view = nullptr;
    ChatSearchModel *_model = nullptr;
    QTimer *_timer = nullptr;
    bool _searching = false;
};

} // namespace corvelle
