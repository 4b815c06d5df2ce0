// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/application/desktop_notifier.h"

#include "features/notifications/notify_log.h"

#include <QDateTime>

namespace corvelle {

DesktopNotifier::DesktopNotifier(std::shared_ptr<SessionStore> store, NotificationSender *sender, Window window,
                                 Clock clock, QObject *parent)
    : QObject(parent)
    , _store(std::move(store))
    , _sender(sender)
    , _window(std::move(window))
    , _clock(std::move(clock))
    , _startedAt(_clock.epochSeconds())
    , _caughtUp(_store->state().connection == ConnectionState::Ready)
{
    _sender->setParent(this);
    connect(_sender, &NotificationSender::activated, this, [this](std::uint32_t id) {
        if (const auto chat = _bursts.chatOf(id))
            Q_EMIT chatRequested(*chat);
    });
    connect(_sender, &NotificationSender::closed, this, [this](std::uint32_t id) { _bursts.closed(id); });
    _subscription =
        _store->subscribe([this](const SessionChange &change, const SessionState &state) { _apply(change, state); });
}

DesktopNotifier::Clock DesktopNotifier::systemClock()
{
    return {[] { return QDateTime::currentSecsSinceEpoch(); }, [] { return std::chrono::steady_clock::now(); }};
}

void DesktopNotifier::_apply(const SessionChange &change, const SessionState &state)
{
    if (std::holds_alternative<session_change::Connection>(change)) {
        _caughtUp = _caughtUp || state.connection == ConnectionState::Ready;
        return;
    }
    const auto *message = std::get_if<session_change::Message>(&change);
    const auto *added = message ? std::get_if<session_event::NewMessage>(&message->event) : nullptr;
    if (!added)
        return;
    const NotificationContext context{_window.isActive(), _window.chatOnShow(), _startedAt, _caughtUp};
    const NotificationDecision decision = decideNotification(state, added->message, context);
    if (decision.alert)
        _window.alert();
    if (decision.notify) {
        if (auto outgoing = _bursts.add(message->chatId, notificationTextOf(state, added->message), _clock.now()))
            _send(*outgoing);
    }
}

void DesktopNotifier::_send(const NotificationBursts::Outgoing &outgoing)
{
    NotificationSender::Notification notification{outgoing.replacesId, QString::fromStdString(outgoing.text.summary),
                                                  QString::fromStdString(outgoing.text.body)};
    const ChatId chat = outgoing.chat;
    qCDebug(lcNotify, "Notification for chat %lld: %s", static_cast<long long>(chat),
            outgoing.replacesId != 0 ? "replaces the one on show" : "shown");
    // The sender is this object's child: it never answers once this object is gone.
    _sender->send(notification, [this, chat](std::optional<std::uint32_t> id) {
        if (auto next = _bursts.answered(chat, id))
            _send(*next);
    });
}

} // namespace corvelle
