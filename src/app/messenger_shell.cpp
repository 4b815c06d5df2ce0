#include "app/messenger_shell.h"

#include "core/ui/accessibility.h"
#include "core/ui/screen.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/notifications/presentation/desktop_attention.h"
#include "features/telegram/application/telegram_providers.h"

#include <QDesktopServices>
#include <QStackedLayout>

namespace corvelle {

MessengerShell::MessengerShell(QWidget *parent)
    : QWidget(parent)
    , _stack(new QStackedLayout(this))
    , _chatList(new ChatListScreen)
{
    // Readers meet the page inside, not the shell that holds it.
    setArrangingOnly(this);
    _stack->addWidget(_chatList);
    connect(_chatList, &ChatListScreen::chatActivated, this, &MessengerShell::openChat);
    // The unread count in the title and the desktop notifications, while this page is shown.
    auto *attention = new DesktopAttention(this, [this] { return _conversation ? _conversation->chatId() : ChatId(0); });
    connect(attention, &DesktopAttention::chatRequested, this, &MessengerShell::openChat);
}

void MessengerShell::openChat(ChatId chat)
{
    if (_conversation && _conversation->chatId() == chat) {
        _stack->setCurrentWidget(_conversation);
        return;
    }
    closeChat();
    auto service = ScopeHost::scopeOf(this).read(telegramServiceProvider);
    _conversation = new ConversationScreen(service, chat);
    connect(_conversation, &ConversationScreen::closeRequested, this, &MessengerShell::closeChat);
    connect(_conversation, &ConversationScreen::linkActivated, this, [](const QUrl &url) { QDesktopServices::openUrl(url); });
    _stack->addWidget(_conversation);
    _stack->setCurrentWidget(_conversation);
    _conversation->setFocus(Qt::OtherFocusReason);
}

void MessengerShell::closeChat()
{
    if (!_conversation)
        return;
    ConversationScreen *closing = _conversation;
    _conversation = nullptr;
    _stack->setCurrentWidget(_chatList);
    _stack->removeWidget(closing);
    // Its draft is kept and TDLib hears that the chat closed now; the widget goes once the
    // signal that closed it (a click of its own button) has returned.
    closing->leave();
    closing->hide();
    closing->deleteLater();
    _chatList->focusList();
}

} // namespace corvelle
