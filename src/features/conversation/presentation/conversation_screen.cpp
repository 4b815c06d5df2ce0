// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/conversation_screen.h"

#include "core/ui/accessibility.h"
#include "core/ui/app_bar.h"
#include "core/ui/icon_button.h"
#include "features/conversation/conversation_log.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/message_composer.h"
#include "features/conversation/presentation/message_list_view.h"
#include "features/telegram/application/background_request.h"

#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace corvelle {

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
    setFocusProxy(_composer->field());
    connect(_composer, &MessageComposer::sent, _view, &MessageListView::scrollToNewest);
    connect(_composer, &MessageComposer::navigationKey, _view, &MessageListView::navigate);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ConversationScreen::closeRequested);
    auto *newest =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(newest, &QShortcut::activated, _view, &MessageListView::goToNewest);
    connect(_model, &ConversationModel::messageAppended, this, [this](int row, bool incoming) {
        if (incoming)
            _announce(row);
    });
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
    _composer->field()->setFocus();
}

void ConversationScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!isVisible())
        _setOpen(false);
}

} // namespace corvelle
