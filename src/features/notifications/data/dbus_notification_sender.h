// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/notifications/application/notification_sender.h"

#include <QDBusConnection>

#include <optional>

namespace corvelle {

/// Notifications through the freedesktop notification service (org.freedesktop.Notifications)
/// on the session bus. The bus is reached at the first notification, not before, so that a
/// start never waits on it; every call is asynchronous. Without a session bus, or without a
/// service on it, notifications are dropped (said once on the console) and nothing else changes.
/// A silent notification carries the hint "suppress-sound".
class DBusNotificationSender : public NotificationSender {
    Q_OBJECT

public:
    using NotificationSender::NotificationSender;

    void send(const Notification &notification, Answer answer) override;
    /// CloseNotification; only over a bus that a notification was sent through already.
    void close(std::uint32_t id) override;

private Q_SLOTS:
    void _actionInvoked(uint id, const QString &action);
    void _notificationClosed(uint id, uint reason);

private:
    /// The session bus, connected at the first call; nothing when there is none.
    std::optional<QDBusConnection> _bus();

    enum class BusState { Untried, Connected, Missing };
    BusState _busState = BusState::Untried;
    bool _failureSaid = false;
};

} // namespace corvelle
