#pragma once

#include "features/conversation/presentation/conversation_screen.h"
#include "features/telegram/domain/session_types.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace corvelle {

class ChatListScreen;

/// What a signed-in user sees: the chat list, and the conversation of a chat opened from it in
/// its place. Closing the conversation (Esc, or its back button) returns to the list with the
/// same row current.
class MessengerShell : public QWidget {
    Q_OBJECT

public:
    explicit MessengerShell(QWidget *parent = nullptr);

    ChatListScreen *chatList() const { return _chatList; }
    /// The open conversation, or nullptr.
    ConversationScreen *conversation() const { return _conversation; }

    /// Opens the chat's conversation, in place of the one open before (the same chat stays).
    void openChat(ChatId chat);
    /// Closes the conversation, if one is open, and returns to the list.
    void closeChat();

private:
    QStackedLayout *_stack;
    ChatListScreen *_chatList;
    QPointer<ConversationScreen> _conversation;
};

} // namespace corvelle
