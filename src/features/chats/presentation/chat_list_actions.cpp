// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_list_actions.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/ui/message_dialog.h"
#include "features/chats/chats_log.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMenu>

#include <functional>

namespace corvelle {

namespace {

/// Waits for an action's request, holding nothing of the service, and hands a failure to
/// `report` while the actions are there.
QCoro::Task<> awaitAction(QCoro::Task<TelegramReply> sent, QPointer<ChatListActions> self,
                          std::function<void(std::exception_ptr)> report)
{
    std::exception_ptr error;
    try {
        TelegramReply reply = co_await std::move(sent);
        if (auto *refusal = std::get_if<TdlibException>(&reply))
            error = std::make_exception_ptr(std::move(*refusal));
    } catch (...) {
        error = std::current_exception();
    }
    if (error && self)
        report(error);
}

/// The user's words for a failure: TDLib's own for its refusals, the program's for the rest.
QString failureWords(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &failed) {
        return QString::fromStdString(failed.message());
    } catch (const std::exception &failed) {
        return QString::fromUtf8(failed.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString quoted(const QString &title)
{
    return QStringLiteral("“") + title + QStringLiteral("”");
}

/// Whether anything of the chat is unread: messages, mentions, reactions, or the user's mark.
bool hasUnread(const TelegramChatInfo &chat)
{
    return chat.unreadCount > 0 || chat.unreadMentionCount > 0 || chat.unreadReactionCount > 0 || chat.isMarkedAsUnread;
}

bool isPrivate(const TelegramChatInfo &chat)
{
    return chat.kind == ChatKind::Private || chat.kind == ChatKind::Secret;
}

bool isArchived(const TelegramChatInfo &chat, const ChatListRef &list)
{
    return list.kind == ChatListKind::Archive || chat.positionIn(ChatListRef::archive()) != nullptr;
}

bool isPinnedIn(const TelegramChatInfo &chat, const ChatListRef &list)
{
    const ChatPosition *position = chat.positionIn(list);
    return position && position->isPinned;
}

const QKeySequence kMuteKey(Qt::CTRL | Qt::Key_M);
const QKeySequence kPinKey(Qt::CTRL | Qt::Key_P);
const QKeySequence kArchiveKey(Qt::CTRL | Qt::Key_E);
const QKeySequence kReadKey(Qt::CTRL | Qt::Key_U);
const QKeySequence kRemoveKey(Qt::Key_Delete);

} // namespace

const ChatListActions::MuteChoice ChatListActions::kMuteChoices[4] = {
    {"For 1 hour", std::chrono::hours(1)},
    {"For 8 hours", std::chrono::hours(8)},
    {"For 2 days", std::chrono::hours(48)},
    {"Forever", std::chrono::seconds(kMuteForever)},
};

ChatListActions::ChatListActions(std::shared_ptr<TelegramService> service, QWidget *window)
    : QObject(window)
    , _service(std::move(service))
    , _window(window)
{
}

MessageDialog *ChatListActions::openQuestion() const
{
    return _question;
}

const TelegramChatInfo *ChatListActions::_chat(ChatId chat) const
{
    return _service->session()->state().chat(chat);
}

QString ChatListActions::_titleOf(ChatId chat) const
{
    const TelegramChatInfo *info = _chat(chat);
    return info ? QString::fromStdString(info->title) : QString();
}

void ChatListActions::addChatActions(QMenu *menu, ChatId chat, const ChatListRef &list)
{
    const TelegramChatInfo *info = _chat(chat);
    if (!info)
        return;
    const TelegramChatInfo shown = *info;
    if (_service->session()->state().isMuted(shown)) {
        menu->addAction(QString::fromLatin1(kUnmute), kMuteKey, this, [this, chat] { mute(chat, 0); });
    } else {
        QMenu *times = menu->addMenu(QString::fromLatin1(kMuteMenu));
        for (const MuteChoice &choice : kMuteChoices) {
            const auto seconds = static_cast<std::int32_t>(choice.duration.count());
            QAction *action = times->addAction(QString::fromLatin1(choice.text), this,
                                               [this, chat, seconds] { mute(chat, seconds); });
            if (seconds == kMuteForever)
                action->setShortcut(kMuteKey);
        }
    }
    const bool pinned = isPinnedIn(shown, list);
    menu->addAction(QString::fromLatin1(pinned ? kUnpin : kPin), kPinKey, this,
                    [this, chat, list, pinned] { setPinned(chat, list, !pinned); });
    const bool archived = isArchived(shown, list);
    menu->addAction(QString::fromLatin1(archived ? kUnarchive : kArchive), kArchiveKey, this,
                    [this, chat, archived] { setArchived(chat, !archived); });
    if (hasUnread(shown))
        menu->addAction(QString::fromLatin1(kMarkRead), kReadKey, this, [this, chat] { markRead(chat); });
    else
        menu->addAction(QString::fromLatin1(kMarkUnread), kReadKey, this, [this, chat] { markUnread(chat); });
    addListActions(menu, list);
    menu->addSeparator();
    const char *remove = isPrivate(shown) ? kDeleteChat : shown.kind == ChatKind::Channel ? kLeaveChannel : kLeaveGroup;
    menu->addAction(QString::fromUtf8(remove), kRemoveKey, this, [this, chat] { askToRemove(chat); });
}

void ChatListActions::addListActions(QMenu *menu, const ChatListRef &list)
{
    menu->addAction(QString::fromLatin1(kReadAll), this, [this, list] { readList(list); });
}

bool ChatListActions::handleKey(const QKeyEvent *key, ChatId chat, const ChatListRef &list)
{
    const QKeySequence pressed(key->keyCombination());
    const TelegramChatInfo *info = _chat(chat);
    if (!info)
        return false;
    if (pressed == kMuteKey)
        mute(chat, _service->session()->state().isMuted(*info) ? 0 : kMuteForever);
    else if (pressed == kPinKey)
        setPinned(chat, list, !isPinnedIn(*info, list));
    else if (pressed == kArchiveKey)
        setArchived(chat, !isArchived(*info, list));
    else if (pressed == kReadKey)
        hasUnread(*info) ? markRead(chat) : markUnread(chat);
    else if (pressed == kRemoveKey)
        askToRemove(chat);
    else
        return false;
    return true;
}

void ChatListActions::mute(ChatId chat, std::int32_t seconds)
{
    const TelegramChatInfo *info = _chat(chat);
    if (!info)
        return;
    // The chat's own mute time in place of its kind's, and the other settings as TDLib gave them.
    ChatNotificationSettings settings = info->notificationSettings;
    settings.useDefaultMuteFor = false;
    settings.muteFor = seconds;
    _send(telegram_request::SetChatNotificationSettings{chat, settings},
          (seconds > 0 ? QStringLiteral("Could not mute ") : QStringLiteral("Could not unmute "))
              + quoted(_titleOf(chat)));
}

void ChatListActions::setPinned(ChatId chat, const ChatListRef &list, bool pinned)
{
    _send(telegram_request::ToggleChatIsPinned{list, chat, pinned},
          (pinned ? QStringLiteral("Could not pin ") : QStringLiteral("Could not unpin ")) + quoted(_titleOf(chat)));
}

void ChatListActions::setArchived(ChatId chat, bool archived)
{
    _send(telegram_request::AddChatToList{chat, archived ? ChatListRef::archive() : ChatListRef::main()},
          (archived ? QStringLiteral("Could not archive ") : QStringLiteral("Could not unarchive "))
              + quoted(_titleOf(chat)));
}

void ChatListActions::markRead(ChatId chat)
{
    const TelegramChatInfo *info = _chat(chat);
    if (!info)
        return;
    const QString failure = QStringLiteral("Could not mark ") + quoted(_titleOf(chat)) + QStringLiteral(" as read");
    // Viewing the last message, forced as the chat is not open, reads it and every message before
    // it: the unread count goes to 0. It reads only the mentions and reactions among the messages
    // viewed, so those further back are read by their own requests, and the user's unread mark
    // is taken away by its own. Each is sent only when there is something of its kind to read.
    if (info->unreadCount > 0 && info->lastMessage)
        _send(telegram_request::ViewMessages{chat, {info->lastMessage->id}, true}, failure);
    if (info->unreadMentionCount > 0)
        _send(telegram_request::ReadAllChatMentions{chat}, failure);
    if (info->unreadReactionCount > 0)
        _send(telegram_request::ReadAllChatReactions{chat}, failure);
    if (info->isMarkedAsUnread)
        _send(telegram_request::ToggleChatIsMarkedAsUnread{chat, false}, failure);
}

void ChatListActions::markUnread(ChatId chat)
{
    _send(telegram_request::ToggleChatIsMarkedAsUnread{chat, true},
          QStringLiteral("Could not mark ") + quoted(_titleOf(chat)) + QStringLiteral(" as unread"));
}

void ChatListActions::readList(const ChatListRef &list)
{
    _send(telegram_request::ReadChatList{list}, QStringLiteral("Could not mark the chats as read"));
}

void ChatListActions::askToRemove(ChatId chat)
{
    const TelegramChatInfo *info = _chat(chat);
    if (!info || _question)
        return;
    const QString title = quoted(_titleOf(chat));
    const bool leaves = !isPrivate(*info);
    const bool channel = info->kind == ChatKind::Channel;
    const QString heading = !leaves ? QStringLiteral("Delete chat")
        : channel                   ? QStringLiteral("Leave channel")
                                    : QStringLiteral("Leave group");
    const QString text = !leaves
        ? QStringLiteral("Delete the chat with %1? Its messages are deleted for you, not for the other side.")
              .arg(title)
        : QStringLiteral("Leave %1? It leaves your chat list.").arg(title);
    auto *question = new MessageDialog(MessageDialog::Kind::Question, heading, text, _window);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel first and the default: Enter keeps the chat.
    question->setDefaultButton(question->addButton(QStringLiteral("Cancel"), MessageDialog::Role::Reject));
    QAbstractButton *confirm =
        question->addButton(leaves ? QStringLiteral("Leave") : QStringLiteral("Delete"), MessageDialog::Role::Accept);
    connect(question, &QDialog::finished, this, [this, question, confirm, chat, leaves, title] {
        if (question->clickedButton() != confirm)
            return;
        if (leaves)
            _send(telegram_request::LeaveChat{chat}, QStringLiteral("Could not leave ") + title);
        else
            _send(telegram_request::DeleteChatHistory{chat, true, false}, QStringLiteral("Could not delete ") + title);
    });
    _question = question;
    question->open();
}

void ChatListActions::_send(TelegramRequest request, QString failure)
{
    qCDebug(lcChats, "Chat action: request %zu", request.index());
    QCoro::Task<TelegramReply> sent = _service->send(std::move(request));
    QPointer<ChatListActions> self(this);
    QCoro::Task<> waiting =
        awaitAction(std::move(sent), self, [self, failure = std::move(failure)](std::exception_ptr error) {
            if (self)
                self->_showFailure(failure, error);
        });
    backgroundWork::start(std::move(waiting), "A chat list action");
}

void ChatListActions::_showFailure(const QString &failure, const std::exception_ptr &error)
{
    // TDLib says that some refusals are not for the user's eyes.
    if (mustNotBeShown(error))
        return;
    qCWarning(lcChats, "A chat list action failed: %s", errorText(error).c_str());
    auto *notice = new MessageDialog(MessageDialog::Kind::Notice, QStringLiteral("Chats"),
                                     failure + QStringLiteral(": ") + failureWords(error), _window);
    notice->addButton(QStringLiteral("OK"), MessageDialog::Role::Accept);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->open();
}

} // namespace corvelle
