// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/chat_join_bar.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/ui/accessibility.h"
#include "core/ui/filled_button.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"
#include "features/conversation/conversation_log.h"
#include "features/telegram/domain/tdlib_exception.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace corvelle {

namespace {

/// Why joining or starting failed, in words: TDLib's own, or that it did not answer.
QString reasonOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TdlibException &refused) {
        return QString::fromStdString(refused.message());
    } catch (const TimeoutException &) {
        return QStringLiteral("Telegram did not answer. Check your connection and try again.");
    } catch (...) {
        return QString::fromStdString(errorText(error));
    }
}

} // namespace

ChatEntry chatEntryOf(const SessionState &state, const TelegramChatInfo &chat)
{
    switch (chat.kind) {
    case ChatKind::Private: {
        const TelegramUser *user = state.user(chat.peerId);
        return user && user->isBot && !chat.lastMessage ? ChatEntry::StartBot : ChatEntry::Write;
    }
    case ChatKind::Secret:
        return ChatEntry::Write;
    case ChatKind::BasicGroup:
    case ChatKind::Supergroup:
    case ChatKind::Channel:
        break;
    }
    const TelegramGroup *group = state.groupOf(chat);
    if (!group || group->status == MemberStatus::Unknown)
        return ChatEntry::Write;
    if (group->status == MemberStatus::Left)
        // A basic group is joined by invitation only.
        return chat.kind == ChatKind::BasicGroup ? ChatEntry::ReadOnly : ChatEntry::Join;
    if (group->status == MemberStatus::Banned)
        return ChatEntry::ReadOnly;
    if (chat.kind == ChatKind::Channel && !group->canPostMessages)
        return ChatEntry::ReadOnly;
    return ChatEntry::Write;
}

ChatJoinBar::ChatJoinBar(std::shared_ptr<TelegramService> service, ChatId chatId, QWidget *parent)
    : QWidget(parent)
    , _service(std::move(service))
    , _chatId(chatId)
{
    setArrangingOnly(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(textScaled(12), textScaled(8), textScaled(12), textScaled(8));
    layout->setSpacing(textScaled(4));
    _problem = new QLabel;
    _problem->setWordWrap(true);
    _problem->setTextFormat(Qt::PlainText);
    QPalette problemPalette = _problem->palette();
    problemPalette.setColor(QPalette::WindowText, toQColor(ColorScheme::appScheme().error));
    _problem->setPalette(problemPalette);
    setAlert(_problem);
    _problem->hide();
    layout->addWidget(_problem);
    _button = new FilledButton(QString::fromLatin1(kJoin));
    layout->addWidget(_button, 0, Qt::AlignHCenter);
    connect(_button, &QAbstractButton::clicked, this,
            [this] { backgroundWork::start(_act(), _entry == ChatEntry::Join ? "joining a chat" : "starting a bot"); });
    hide();
}

void ChatJoinBar::setEntry(ChatEntry entry)
{
    _entry = entry;
    if (entry != ChatEntry::Join && entry != ChatEntry::StartBot) {
        hide();
        return;
    }
    _button->setLabel(QString::fromLatin1(entry == ChatEntry::Join ? kJoin : kStart));
    _button->setEnabled(!_waiting);
    show();
}

QCoro::Task<> ChatJoinBar::_act()
{
    if (_waiting || (_entry != ChatEntry::Join && _entry != ChatEntry::StartBot))
        co_return;
    // Read before the wait: the bar may be gone when it ends.
    QPointer<ChatJoinBar> self(this);
    const bool join = _entry == ChatEntry::Join;
    const ChatId chatId = _chatId;
    _waiting = true;
    _button->setEnabled(false);
    _problem->hide();
    QString problem;
    try {
        // Each request is held before its wait (see CONTRIBUTING: a temporary request handed to a
        // co_await is freed twice by GCC 12).
        if (join) {
            QCoro::Task<Accepted> sent = _service->request(telegram_request::JoinChat{_chatId});
            co_await std::move(sent);
        } else {
            const TelegramChatInfo *chat = _service->session()->state().chat(_chatId);
            QCoro::Task<TelegramMessage> sent = _service->request(
                telegram_request::SendBotStartMessage{chat ? chat->peerId : 0, _chatId, std::string()});
            co_await std::move(sent);
        }
    } catch (...) {
        problem = QString::fromLatin1(join ? "Could not join: " : "Could not start the bot: ")
            + reasonOf(std::current_exception());
        qCWarning(lcConversation, "%s chat %lld failed: %s", join ? "Joining" : "Starting the bot of",
                  static_cast<long long>(chatId), errorText(std::current_exception()).c_str());
    }
    if (!self)
        co_return;
    _waiting = false;
    // TDLib reports the user as a member before it answers, which took the bar away already.
    _button->setEnabled(true);
    if (problem.isEmpty())
        co_return;
    _problem->setText(problem);
    _problem->show();
    announceAlert(_problem);
}

} // namespace corvelle
