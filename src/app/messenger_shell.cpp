// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/messenger_shell.h"

#include "app/app_log.h"
#include "app/connection_settings.h"
#include "app/online_presence.h"
#include "app/window_geometry.h"
#include "core/async/background_work.h"
#include "core/async/post.h"
#include "core/error/errors.h"
#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"
#include "core/ui/message_dialog.h"
#include "core/ui/message_panel.h"
#include "core/ui/screen_fit.h"
#include "features/avatars/presentation/avatar_cache.h"
#include "features/chats/presentation/chat_list_screen.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/notifications/presentation/desktop_attention.h"
#include "features/telegram/application/background_request.h"
#include "features/telegram/application/telegram_providers.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "features/telegram/domain/telegram_service.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace corvelle {

namespace {

/// The list's width beside a conversation until the user drags the divider.
constexpr int kDefaultListWidth = 320;
/// The conversation gets no narrower than this by the divider (nor the list than
/// kMinimumListWidth).
constexpr int kMinimumChatWidth = 360;

/// Waits for TDLib's answer to the user's "logOut". TDLib signs out offline too, so a refusal
/// is rare; when one comes and the session goes on, the user hears why, and the mark that they
/// asked is taken back, so that a session that ends later unasked still says so. An answer cut
/// short by the close that the sign-out itself brings is no refusal.
QCoro::Task<> awaitSignOut(QCoro::Task<TelegramReply> sent, std::weak_ptr<TelegramService> client,
                           std::shared_ptr<SessionEnding> ending, QPointer<QWidget> shell)
{
    // TDLib's reason as TDLib words it; anything else was the program's, and the log has it.
    QString reason;
    std::string logged;
    try {
        const TelegramReply reply = co_await std::move(sent);
        const auto *refusal = std::get_if<TdlibException>(&reply);
        if (!refusal)
            co_return;
        logged = refusal->text();
        // An error that TDLib says must not be shown is only logged.
        if (refusal->rejection() != TelegramRejection::NotToBeShown)
            reason = QString::fromStdString(refusal->message());
    } catch (...) {
        logged = errorText(std::current_exception());
        reason = QStringLiteral("something went wrong; the log says what.");
    }
    const auto service = client.lock();
    if (!service || service->session()->state().authorization.step != AuthorizationStep::Ready)
        co_return;
    ending->signOutRefused();
    qCWarning(lcApp, "Signing out failed: %s", logged.c_str());
    if (!shell || reason.isEmpty())
        co_return;
    auto *refusal = new MessageDialog(MessageDialog::Kind::Notice, QStringLiteral("Sign out"),
                                      QStringLiteral("Could not sign out: ") + reason, shell);
    refusal->addButton(QStringLiteral("OK"), MessageDialog::Role::Accept);
    refusal->setAttribute(Qt::WA_DeleteOnClose);
    refusal->open();
}

} // namespace

MessengerShell::MessengerShell(QWidget *parent)
    : Screen(parent)
    , _chatList(new ChatListScreen)
    , _chatPane(new QWidget)
    , _chatPaneStack(new QStackedLayout(_chatPane))
    , _noChat(new MessagePanel(QString::fromLatin1(kNoChatText)))
    , _splitter(new QSplitter(Qt::Horizontal))
{
    // Readers meet the pages inside, not the shell or the pane that holds them.
    setArrangingOnly(this);
    setArrangingOnly(_chatPane);
    _chatPaneStack->addWidget(_noChat);
    _splitter->setChildrenCollapsible(false);
    _splitter->setHandleWidth(1);

    _splitter->addWidget(_chatList);
    _splitter->addWidget(_chatPane);
    // Readers meet the two panes, not the splitter or its divider (the mouse's alone).
    setArrangingOnly(_splitter);
    setArrangingOnly(_splitter->handle(1));
    // The divider is a line in the scheme's outline colour, as the rows' dividers are.
    QSplitterHandle *divider = _splitter->handle(1);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, toQColor(ColorScheme::appScheme().outlineVariant));
    divider->setPalette(line);
    divider->setAutoFillBackground(true);
    _splitter->setStretchFactor(0, 0);
    _splitter->setStretchFactor(1, 1);
    _chatList->setMinimumWidth(kMinimumListWidth);
    _chatPane->setMinimumWidth(kMinimumChatWidth);
    connect(_chatList, &ChatListScreen::chatActivated, this, [this](ChatId chat) { openChat(chat); });
    // A message that the search found opens its chat there.
    connect(_chatList, &ChatListScreen::messageActivated, this,
            [this](ChatId chat, MessageId message) { openChat(chat, message); });
    connect(_chatList, &ChatListScreen::signOutRequested, this, &MessengerShell::askToSignOut);
    connect(_chatList, &ChatListScreen::connectionSettingsRequested, this, [this] { openConnectionSettings(this); });
    // The title's unread count, notifications of new messages, and the chat a click on one opens.
    auto *attention =
        new DesktopAttention(this, [this] { return _conversation ? _conversation->chatId() : ChatId(0); });
    connect(attention, &DesktopAttention::chatRequested, this, [this](ChatId chat) { openChat(chat); });
    connect(_splitter, &QSplitter::splitterMoved, this, [this] {
        if (_twoPanes && _settings)
            saveChatListWidth(*_settings, _splitter->sizes().value(0));
    });

    const auto keys = [this](QList<QKeySequence> sequences, auto action) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(sequences);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    keys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
         [this] { openChatBeside(1); });
    // Shift+Tab comes as Backtab from X11, and as Tab with Shift held from other keyboards and
    // platforms: both go back.
    keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
         [this] { openChatBeside(-1); });
    keys({QKeySequence(Qt::ALT | Qt::Key_Down)}, [this] { openChatBeside(1, true); });
    keys({QKeySequence(Qt::ALT | Qt::Key_Up)}, [this] { openChatBeside(-1, true); });
}

MessengerShell::~MessengerShell()
{
    // Built or not, the splitter and what it holds go with the shell.
    if (!_splitter->parent())
        delete _splitter;
}

QWidget *MessengerShell::build(BuildContext &context)
{
    if (body())
        return body();
    _settings = context.read(windowSettingsProvider);
    _built = true;
    context.listen(authorizationProvider,
                   [this](const AsyncValue<AuthorizationDetails> &, const AsyncValue<AuthorizationDetails> &next) {
                       // Signed out here or elsewhere: the session's state moves on from Ready.
                       if (_signedOut || !next.value() || next.value()->step == AuthorizationStep::Ready)
                           return;
                       _signedOut = true;
                       Q_EMIT signedOut();
                   });
    // Whether the user is online follows the window's activity, for as long as the shell shows.
    context.read(onlinePresenceProvider);
    // Terms of service that come after signing in (or are still to be accepted from before).
    auto store = context.read(sessionProvider);
    _termsSubscription = store->subscribe([this](const SessionChange &change, const SessionState &state) {
        if (std::holds_alternative<session_change::TermsOfService>(change))
            _showTermsOfService(state);
    });
    QPointer<MessengerShell> self(this);
    postLater(this, [self, store] {
        if (self)
            self->_showTermsOfService(store->state());
    });
    _arrange();
    return _splitter;
}

void MessengerShell::_showTermsOfService(const SessionState &state)
{
    if (!state.termsOfService || state.termsOfService->id == _termsShown)
        return;
    const PendingTermsOfService terms = *state.termsOfService;
    _termsShown = terms.id;
    if (_terms)
        _terms->close();
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromLatin1(kTermsTitle));
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QPlainTextEdit(QString::fromStdString(terms.text));
    text->setReadOnly(true);
    text->setAccessibleName(QString::fromLatin1(kTermsTitle));
    layout->addWidget(text, 1);
    if (terms.minUserAge > 0)
        layout->addWidget(
            new QLabel(QStringLiteral("You must be at least %1 years old to use Telegram.").arg(terms.minUserAge)));
    auto *buttons = new QDialogButtonBox;
    QPushButton *accept = buttons->addButton(QStringLiteral("Accept"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(accept, &QPushButton::clicked, dialog, [this, dialog, id = terms.id] {
        sendInBackground(ScopeHost::scopeOf(this).read(telegramServiceProvider),
                         telegram_request::AcceptTermsOfService{id}, "Accepting the terms of service");
        dialog->accept();
    });
    // "Later" only closes them: TDLib brings them again at the next start.
    dialog->resize(480, 560);
    fitOnScreen(*dialog);
    _terms = dialog;
    dialog->open();
}

void MessengerShell::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _arrange();
}

void MessengerShell::_arrange()
{
    const bool two = width() >= kTwoPaneWidth;
    const bool changed = two != _twoPanes;
    _twoPanes = two;
    QWidget *focused = focusWidget();
    // What goes hides before what comes shows: the splitter never shares the width out between
    // them, which would lay the list's rows out at a width that is not theirs.
    const bool list = two || !_conversation;
    const bool pane = two || _conversation;
    if (!list)
        _chatList->hide();
    if (!pane)
        _chatPane->hide();
    _chatList->setVisible(list);
    _chatPane->setVisible(pane);
    if (_conversation)
        _conversation->setBackButtonVisible(!two);
    if (two)
        _restoreDivider();
    // What had the focus keeps it when it is still on show; otherwise the pane on show takes it.
    if (changed && focused && !focused->isVisible()) {
        if (_conversation)
            _conversation->setFocus(Qt::OtherFocusReason);
        else
            _chatList->focusList();
    }
}

void MessengerShell::_restoreDivider()
{
    // Once, with the settings read (at the first build) and a width to share.
    if (_dividerRestored || !_built || width() <= 0)
        return;
    _dividerRestored = true;
    const int saved = _settings ? savedChatListWidth(*_settings).value_or(kDefaultListWidth) : kDefaultListWidth;
    const int list = std::clamp(saved, kMinimumListWidth, std::max(kMinimumListWidth, width() - kMinimumChatWidth));
    _splitter->setSizes({list, std::max(0, width() - list)});
}

void MessengerShell::openChat(ChatId chat, std::optional<MessageId> at)
{
    if (_conversation && _conversation->chatId() == chat && !at) {
        _arrange();
        _conversation->setFocus(Qt::OtherFocusReason);
        return;
    }
    closeChat();
    ServiceScope &scope = ScopeHost::scopeOf(this);
    _conversation =
        new ConversationScreen(scope.read(telegramServiceProvider), scope.read(avatarCacheProvider), chat, at);
    connect(_conversation, &ConversationScreen::closeRequested, this, &MessengerShell::closeChat);
    connect(_conversation, &ConversationScreen::linkActivated, this,
            [](const QUrl &url) { QDesktopServices::openUrl(url); });
    _chatPaneStack->addWidget(_conversation);
    _chatPaneStack->setCurrentWidget(_conversation);
    _chatList->setCurrentChat(chat);
    _chatList->setOpenChat(chat);
    _arrange();
    _conversation->setFocus(Qt::OtherFocusReason);
}

void MessengerShell::closeChat()
{
    if (!_conversation)
        return;
    ConversationScreen *closing = _conversation;
    _conversation = nullptr;
    _chatPaneStack->setCurrentWidget(_noChat);
    _chatPaneStack->removeWidget(closing);
    // Its draft is kept and TDLib hears that the chat closed now; the widget goes once the
    // signal that closed it (a click of its own button) has returned.
    closing->leave();
    closing->hide();
    closing->deleteLater();
    _chatList->setOpenChat(0);
    _arrange();
    _chatList->focusList();
}

void MessengerShell::openChatBeside(int step, bool unreadOnly)
{
    const std::optional<ChatId> open = _conversation ? std::optional(_conversation->chatId()) : std::nullopt;
    if (const auto next = _chatList->chatBeside(open, step, unreadOnly))
        openChat(*next);
}

void MessengerShell::askToSignOut()
{
    auto *question = new MessageDialog(MessageDialog::Kind::Question, QString::fromLatin1("Sign out"),
                                       QString::fromLatin1(kSignOutQuestion), this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel first and the default: Enter keeps the session.
    question->setDefaultButton(question->addButton(QStringLiteral("Cancel"), MessageDialog::Role::Reject));
    QAbstractButton *signOut = question->addButton(QStringLiteral("Sign out"), MessageDialog::Role::Accept);
    connect(question, &QDialog::finished, this, [this, question, signOut] {
        if (question->clickedButton() != signOut)
            return;
        // TDLib answers once the session is gone; the shell leaves as soon as TDLib reports that
        // it is signing out. The sign-in screen that follows knows that the user asked for it.
        ServiceScope &scope = ScopeHost::scopeOf(this);
        auto ending = scope.read(sessionEndingProvider);
        ending->userSignsOut();
        keepProxiesThroughSignOut(scope);
        const auto service = scope.read(telegramServiceProvider);
        backgroundWork::start(awaitSignOut(service->send(telegram_request::LogOut{}), service, std::move(ending),
                                           QPointer<QWidget>(this)),
                              "Signing out");
    });
    question->open();
}

} // namespace corvelle
