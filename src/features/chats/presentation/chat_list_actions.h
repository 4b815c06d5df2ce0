// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/telegram_service.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>

class QKeyEvent;
class QMenu;
class QWidget;

namespace corvelle {

class MessageDialog;

/// What the user can do to a chat from the chat list: mute or unmute it, pin or unpin it in the
/// list on show, archive or unarchive it, mark it read or unread, delete it or leave it (after a
/// question that names it), and read a whole list. Each action is a request to TDLib and nothing
/// else: the rows change when TDLib's updates of the chat reach the session, never before. A
/// request that TDLib refuses is told in TDLib's words, in a notice over the window (but those
/// that TDLib says are not for the user's eyes).
class ChatListActions : public QObject {
    Q_OBJECT

public:
    /// `window` is the widget that the questions and notices belong to.
    ChatListActions(std::shared_ptr<TelegramService> service, QWidget *window);

    static constexpr const char *kMuteMenu = "Mute";
    static constexpr const char *kUnmute = "Unmute";
    static constexpr const char *kPin = "Pin";
    static constexpr const char *kUnpin = "Unpin";
    static constexpr const char *kArchive = "Archive";
    static constexpr const char *kUnarchive = "Unarchive";
    static constexpr const char *kMarkRead = "Mark as read";
    static constexpr const char *kMarkUnread = "Mark as unread";
    static constexpr const char *kReadAll = "Mark all as read";
    static constexpr const char *kDeleteChat = "Delete chat…";
    static constexpr const char *kLeaveGroup = "Leave group…";
    static constexpr const char *kLeaveChannel = "Leave channel…";

    /// The mute times offered, with their words.
    struct MuteChoice {
        const char *text;
        std::chrono::seconds duration;
    };
    static const MuteChoice kMuteChoices[4];
    /// What "Forever" sends: TDLib takes any mute longer than a year as for ever.
    static constexpr std::int32_t kMuteForever = std::numeric_limits<std::int32_t>::max();

    /// Fills `menu` with what can be done to `chat`, a row of `list`.
    void addChatActions(QMenu *menu, ChatId chat, const ChatListRef &list);
    /// Fills `menu` with what can be done to the whole list (the archive's row's menu).
    void addListActions(QMenu *menu, const ChatListRef &list);
    /// Takes a key press on `chat`'s row in `list` when it is one of the actions' shortcuts (Ctrl+M
    /// mutes or unmutes, Ctrl+P pins or unpins, Ctrl+E archives or unarchives, Ctrl+U marks read
    /// or unread, Delete asks to delete or leave); false for any other key.
    bool handleKey(const QKeyEvent *key, ChatId chat, const ChatListRef &list);

    /// The question on show before a chat is deleted or left, if any.
    MessageDialog *openQuestion() const;

    void mute(ChatId chat, std::int32_t seconds);
    void setPinned(ChatId chat, const ChatListRef &list, bool pinned);
    void setArchived(ChatId chat, bool archived);
    void markRead(ChatId chat);
    void markUnread(ChatId chat);
    void readList(const ChatListRef &list);
    /// Asks whether to delete the private chat, or leave the group or channel, naming it; sends
    /// the request only once the user says so.
    void askToRemove(ChatId chat);

private:
    /// Sends the request; a refusal is shown as `failure` followed by TDLib's words.
    void _send(TelegramRequest request, QString failure);
    void _showFailure(const QString &failure, const std::exception_ptr &error);
    const TelegramChatInfo *_chat(ChatId chat) const;
    QString _titleOf(ChatId chat) const;

    std::shared_ptr<TelegramService> _service;
    QPointer<QWidget> _window;
    QPointer<MessageDialog> _question;
};

} // namespace corvelle
