// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/notifications/application/notification_sender.h"
#include "features/notifications/domain/notification_bursts.h"
#include "features/telegram/domain/session_store.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace corvelle {

/// Tells the desktop of new messages: it follows the session, decides for each new message
/// (decideNotification) whether a notification shows and whether the window asks for attention,
/// sends the notification (a chat's burst replacing its own), and asks for a chat to be opened
/// when the user clicks one.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    /// What the notifier asks of the window that shows the session.
    struct Window {
        std::function<bool()> isActive;
        /// The chat whose conversation the window shows, or 0.
        std::function<ChatId()> chatOnShow;
        /// Asks for the user's attention.
        std::function<void()> alert;
    };
    struct Clock {
        /// Seconds since the epoch.
        std::function<std::int64_t()> epochSeconds;
        std::function<NotificationBursts::TimePoint()> now;
    };

    /// Starts following `store` now: what came before is not news. The sender becomes the
    /// notifier's child.
    DesktopNotifier(std::shared_ptr<SessionStore> store, NotificationSender *sender, Window window,
                    Clock clock = systemClock(), QObject *parent = nullptr);

    static Clock systemClock();

Q_SIGNALS:
    /// The user clicked the notification of a chat.
    void chatRequested(ChatId chat);

private:
    void _apply(const SessionChange &change, const SessionState &state);
    void _send(const NotificationBursts::Outgoing &outgoing);

    std::shared_ptr<SessionStore> _store;
    NotificationSender *_sender;
    Window _window;
    Clock _clock;
    std::int64_t _startedAt = 0;
    bool _caughtUp = false;
    NotificationBursts _bursts;
    SessionStore::Subscription _subscription;
};

} // namespace corvelle
