// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/screen.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/telegram/domain/session_store.h"
#include "features/telegram/domain/session_types.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QSettings;
class QSplitter;
class QStackedLayout;

namespace corvelle {

class ChatListScreen;

/// What a signed-in user sees: the chat list and the open chat's conversation. From
/// `kTwoPaneWidth` on they stand side by side, split by a divider that the user can drag (its
/// place is kept with the window's); with no chat open the right pane says so. Narrower, one
/// pane shows at a time: the list, or the open conversation in its place. Closing the
/// conversation (Esc, or its back button) returns to the list with the same row current.
///
/// Keys, wherever the focus is in the window: Ctrl+Tab and Ctrl+Shift+Tab open the next and the
/// previous chat of the list, Alt+Down and Alt+Up the next and the previous one with unread
/// messages.
///
/// "Sign out…" in the list's menu asks first, then sends TDLib "logOut". When the session
/// stops being signed in, for that or because it was ended elsewhere, the shell says so
/// (signedOut) and the app leaves it.
class MessengerShell : public Screen {
    Q_OBJECT

public:
    explicit MessengerShell(QWidget *parent = nullptr);
    ~MessengerShell() override;

    static constexpr int kTwoPaneWidth = 720;
    /// The narrowest the list gets beside a conversation, however the divider is dragged.
    static constexpr int kMinimumListWidth = 240;
    static constexpr const char *kNoChatText = "Select a chat to start messaging";
    static constexpr const char *kSignOutQuestion = "Sign out of Telegram on this computer?";

    ChatListScreen *chatList() const { return _chatList; }
    /// The open conversation, or nullptr.
    ConversationScreen *conversation() const { return _conversation; }
    /// Whether the list and the conversation stand side by side.
    bool showsTwoPanes() const { return _twoPanes; }
    /// The divider between the panes (only in use while two show).
    QSplitter *splitter() const { return _splitter; }

    /// Opens the chat's conversation, in place of the one open before (the same chat stays):
    /// at the message `at` when given (the conversation opens there again, for the same chat
    /// too), else at its first unread message or the newest.
    void openChat(ChatId chat, std::optional<MessageId> at = std::nullopt);
    /// Closes the conversation, if one is open, and returns to the list.
    void closeChat();
    /// Opens the chat `step` rows below the open one (above, when negative) in the list; with
    /// `unreadOnly`, the nearest such chat with unread messages. With no chat open, counts from
    /// before the first row (after the last, for a negative step). Nothing past the list's ends.
    void openChatBeside(int step, bool unreadOnly = false);
    /// Asks whether to sign out, and sends "logOut" once the user agrees.
    void askToSignOut();

    static constexpr const char *kTermsTitle = "Terms of service";
    /// The terms of service that Telegram asks the user to accept, in a window of their own,
    /// with "Accept" and "Later"; nullptr while none shows.
    QDialog *termsDialog() const { return _terms; }

Q_SIGNALS:
    /// The session is no longer signed in.
    void signedOut();

protected:
    QWidget *build(BuildContext &context) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Shows one pane or two, as the width asks.
    void _arrange();
    /// Shows the terms of service the session holds, once for each.
    void _showTermsOfService(const SessionState &state);
    void _restoreDivider();

    ChatListScreen *_chatList;
    QWidget *_chatPane;
    QStackedLayout *_chatPaneStack;
    QWidget *_noChat;
    QSplitter *_splitter;
    QPointer<ConversationScreen> _conversation;
    std::shared_ptr<QSettings> _settings;
    SessionStore::Subscription _termsSubscription;
    QPointer<QDialog> _terms;
    std::string _termsShown;
    bool _twoPanes = false;
    bool _built = false;
    bool _dividerRestored = false;
    bool _signedOut = false;
};

} // namespace corvelle
