// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/conversation_screen.h"

#include "core/ui/accessibility.h"
#include "core/ui/app_bar.h"
#include "core/ui/filled_button.h"
#include "core/ui/icon_button.h"
#include "features/conversation/conversation_log.h"
#include "features/conversation/presentation/chat_join_bar.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/message_composer.h"
#include "features/conversation/presentation/message_list_view.h"
#include "core/async/background_work.h"
#include "features/telegram/application/background_request.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace corvelle {

namespace {

/// "12 members", "1 subscriber": the count in the user's locale, and the word that goes with it.
QString countOf(std::int32_t count, const char *one, const char *many)
{
    return QLocale().toString(count) + QLatin1Char(' ') + QString::fromLatin1(count == 1 ? one : many);
}

/// The bar's second line for the chat: how many belong to a group or a channel (`fetched` when
/// TDLib answered with a count the store does not hold yet), "bot" for a bot, nothing while the
/// count is unknown.
QString subtitleOf(const SessionState &state, const TelegramChatInfo &chat, std::optional<std::int32_t> fetched)
{
    switch (chat.kind) {
    case ChatKind::Private:
    case ChatKind::Secret: {
        const TelegramUser *user = state.user(chat.peerId);
        if (user && user->isBot)
            return ConversationScreen::tr("bot");
        // A person's status ("online", "last seen …") belongs here, once the session follows it.
        return {};
    }
    case ChatKind::BasicGroup:
    case ChatKind::Supergroup:
    case ChatKind::Channel: {
        const TelegramGroup *group = state.groupOf(chat);
        const std::int32_t count = fetched.value_or(group ? group->memberCount : 0);
        if (count <= 0)
            return {};
        return chat.kind == ChatKind::Channel ? countOf(count, "subscriber", "subscribers")
                                              : countOf(count, "member", "members");
    }
    }
    return {};
}

} // namespace

ConversationScreen::ConversationScreen(std::shared_ptr<TelegramService> service, std::shared_ptr<AvatarCache> avatars,
                                       ChatId chatId, QWidget *parent)
    : ConversationScreen(std::move(service), std::move(avatars), chatId, std::nullopt, parent)
{
}

ConversationScreen::ConversationScreen(std::shared_ptr<TelegramService> service, std::shared_ptr<AvatarCache> avatars,
                                       ChatId chatId, std::optional<MessageId> openAt, QWidget *parent)
    : QWidget(parent)
    , _service(std::move(service))
    , _chatId(chatId)
    , _openAt(openAt)
{
    setArrangingOnly(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TelegramChatInfo *chat = _service->session()->state().chat(chatId);
    const QString title = chat ? QString::fromStdString(chat->title) : QString();
    _bar = new AppBar(title);
    _back = _bar->setNavigationIcon(IconGlyph::Back, QStringLiteral("Back"));
    connect(_back, &QAbstractButton::clicked, this, &ConversationScreen::closeRequested);
    layout->addWidget(_bar);

    _model = new ConversationModel(_service, chatId, std::move(avatars), this);
    _view = new MessageListView(_model);
    _view->setAccessibleName(title.isEmpty() ? QStringLiteral("Messages") : QStringLiteral("Messages with ") + title);
    connect(_view, &MessageListView::linkActivated, this, &ConversationScreen::linkActivated);
    layout->addWidget(_view, 1);

    // A line of no height that screen readers hear whenever a message comes in.
    _announcement = new QLabel;
    _announcement->setTextFormat(Qt::PlainText);
    _announcement->setFixedHeight(0);
    setAlert(_announcement);
    layout->addWidget(_announcement);

    _composer = new MessageComposer(_model);
    layout->addWidget(_composer);
    // In the composer's place while the user is not in the chat.
    _joinBar = new ChatJoinBar(_service, chatId);
    layout->addWidget(_joinBar);
    setFocusProxy(_composer->field());
    connect(_composer, &MessageComposer::sent, _view, &MessageListView::scrollToNewest);
    connect(_composer, &MessageComposer::navigationKey, _view, &MessageListView::navigate);
    connect(_composer, &MessageComposer::scrollRequested, this, [this](MessageScroll scroll) {
        switch (scroll) {
        case MessageScroll::PageUp:
            return _view->scrollByPage(-1);
        case MessageScroll::PageDown:
            return _view->scrollByPage(1);
        case MessageScroll::Oldest:
            return _view->goToOldest();
        case MessageScroll::Newest:
            return _view->goToNewest();
        }
    });

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ConversationScreen::closeRequested);
    auto *newest =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(newest, &QShortcut::activated, _view, &MessageListView::goToNewest);
    connect(_model, &ConversationModel::messageAppended, this, [this](int row, bool incoming) {
        if (incoming)
            _announce(row);
    });

    const std::shared_ptr<SessionStore> store = _service->session();
    _showSubtitle(store->state());
    _showEntry(store->state());
    _subscription = store->subscribe(
        [this](const SessionChange &change, const SessionState &state) { _followChat(change, state); });
    if (chat && (chat->kind == ChatKind::Supergroup || chat->kind == ChatKind::Channel) && chat->peerId != 0)
        backgroundWork::start(_fetchMemberCount(chat->peerId), "fetching a supergroup's member count");
}

void ConversationScreen::_followChat(const SessionChange &change, const SessionState &state)
{
    const TelegramChatInfo *chat = state.chat(_chatId);
    if (!chat)
        return;
    if (const auto *changed = std::get_if<session_change::ChatChanged>(&change)) {
        if (changed->chatId == _chatId && (changed->fields & ChatTitleField))
            _bar->setTitle(QString::fromStdString(chat->title));
        if (changed->chatId == _chatId && (changed->fields & ChatLastMessageField))
            _showEntry(state);
    } else if (const auto *group = std::get_if<session_change::Group>(&change)) {
        const TelegramGroup *ours = state.groupOf(*chat);
        if (ours && ours->kind == group->kind && ours->id == group->groupId) {
            // The store's count is the newer now, once it knows one.
            if (ours->memberCount > 0)
                _fetchedMemberCount.reset();
            _showSubtitle(state);
            _showEntry(state);
        }
    } else if (const auto *user = std::get_if<session_change::User>(&change)) {
        if ((chat->kind == ChatKind::Private || chat->kind == ChatKind::Secret) && user->userId == chat->peerId) {
            _showSubtitle(state);
            _showEntry(state);
        }
    }
}

void ConversationScreen::_showSubtitle(const SessionState &state)
{
    const TelegramChatInfo *chat = state.chat(_chatId);
    _bar->setSubtitle(chat ? subtitleOf(state, *chat, _fetchedMemberCount) : QString());
}

void ConversationScreen::_showEntry(const SessionState &state)
{
    const TelegramChatInfo *chat = state.chat(_chatId);
    const ChatEntry entry = chat ? chatEntryOf(state, *chat) : ChatEntry::Write;
    const bool hadFocus = _joinBar->isAncestorOf(QApplication::focusWidget());
    _joinBar->setEntry(entry);
    _composer->setVisible(entry == ChatEntry::Write);
    // Joined or started: the user writes next.
    if (hadFocus && entry == ChatEntry::Write)
        _composer->field()->setFocus();
}

QCoro::Task<> ConversationScreen::_fetchMemberCount(std::int64_t supergroupId)
{
    QPointer<ConversationScreen> self(this);
    std::optional<SupergroupDetails> details;
    try {
        // Sent before the wait, which holds nothing of the service.
        QCoro::Task<SupergroupDetails> sent = _service->request(telegram_request::GetSupergroupFullInfo{supergroupId});
        details = co_await std::move(sent);
    } catch (const std::exception &error) {
        // The bar goes without the count; the conversation itself is unharmed.
        qCDebug(lcConversation, "No member count for supergroup %lld: %s", static_cast<long long>(supergroupId),
                error.what());
    }
    if (!self || !details || details->memberCount <= 0)
        co_return;
    _fetchedMemberCount = details->memberCount;
    _showSubtitle(_service->session()->state());
}

ConversationScreen::~ConversationScreen()
{
    leave();
}

void ConversationScreen::setBackButtonVisible(bool visible)
{
    _back->setVisible(visible);
}

void ConversationScreen::_announce(int row)
{
    if (!_view->hasFocus() && !_composer->field()->hasFocus())
        return;
    const QString said = _model->data(_model->index(row), Qt::AccessibleTextRole).toString();
    _announcement->setText(said);
    _announcement->setAccessibleName(said);
    announceAlert(_announcement);
}

void ConversationScreen::leave()
{
    if (_left)
        return;
    _left = true;
    _composer->saveDraft();
    _setOpen(false);
}

void ConversationScreen::_setOpen(bool open)
{
    if (open == _chatOpen)
        return;
    _chatOpen = open;
    qCDebug(lcConversation, "%s chat %lld", open ? "Opened" : "Closed", static_cast<long long>(_chatId));
    if (open)
        sendInBackground(_service, telegram_request::OpenChat{_chatId}, "Opening a chat");
    else
        sendInBackground(_service, telegram_request::CloseChat{_chatId}, "Closing a chat");
}

void ConversationScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_left)
        return;
    _setOpen(true);
    _view->open(_openAt);
    if (!_joinBar->isHidden())
        _joinBar->button()->setFocus();
    else if (!_composer->isHidden())
        _composer->field()->setFocus();
    else
        _view->setFocus();
}

void ConversationScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!isVisible())
        _setOpen(false);
}

} // namespace corvelle
