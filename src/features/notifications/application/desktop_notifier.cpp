// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/application/desktop_notifier.h"

#include "features/notifications/notify_log.h"

namespace corvelle {

namespace {

/// The words of a notification that tells of a message; nothing for one of another kind (a call,
/// a secret chat), which this program does not show.
std::optional<NotificationText> textOf(const SessionState &state, const ActiveNotifications::Item &item)
{
    if (!item.notification.message)
        return std::nullopt;
    return notificationTextOf(state, item.chat, *item.notification.message, item.notification.showPreview);
}

} // namespace

DesktopNotifier::DesktopNotifier(std::shared_ptr<SessionStore> store, NotificationSender *sender, Window window,
                                 Clock clock, QObject *parent)
    : QObject(parent)
    , _store(std::move(store))
    , _sender(sender)
    , _window(std::move(window))
    , _clock(std::move(clock))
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
    return [] { return std::chrono::steady_clock::now(); };
}

void DesktopNotifier::_apply(const SessionChange &change, const SessionState &state)
{
    const auto *notifications = std::get_if<session_change::Notifications>(&change);
    if (!notifications)
        return;
    const ActiveNotifications::Change changed = _active.apply(notifications->event);
    _perform(_bursts.remove(changed.removed));
    for (const ActiveNotifications::Item &item : changed.changed) {
        if (auto text = textOf(state, item)) {
            if (auto outgoing = _bursts.change(item.key, std::move(*text)))
                _send(*outgoing);
        }
    }
    _show(changed.added, state);
}

void DesktopNotifier::_show(const std::vector<ActiveNotifications::Item> &added, const SessionState &state)
{
    bool alert = false;
    for (const ActiveNotifications::Item &item : added) {
        auto text = textOf(state, item);
        if (!text)
            continue;
        const bool active = _window.isActive();
        alert = alert || !active;
        if (active && _window.chatOnShow() == item.chat)
            continue; // read as it comes
        if (auto outgoing = _bursts.add(item.chat, item.key, std::move(*text), item.audible, _clock()))
            _send(*outgoing);
    }
    if (alert)
        _window.alert();
}

void DesktopNotifier::_perform(const NotificationBursts::Actions &actions)
{
    for (const std::uint32_t id : actions.close) {
        qCDebug(lcNotify, "Notification %u withdrawn", id);
        _sender->close(id);
    }
    for (const NotificationBursts::Outgoing &outgoing : actions.send)
        _send(outgoing);
}

void DesktopNotifier::_send(const NotificationBursts::Outgoing &outgoing)
{
    NotificationSender::Notification notification{outgoing.replacesId, QString::fromStdString(outgoing.text.summary),
                                                  QString::fromStdString(outgoing.text.body), outgoing.silent};
    qCDebug(lcNotify, "Notification for chat %lld: %s%s", static_cast<long long>(outgoing.chat),
            outgoing.replacesId != 0 ? "replaces the one on show" : "shown", outgoing.silent ? ", silently" : "");
    // The sender is this object's child: it never answers once this object is gone.
    _sender->send(notification, [this, ticket = outgoing.ticket](std::optional<std::uint32_t> id) {
        _perform(_bursts.answered(ticket, id));
    });
}

} // namespace corvelle
