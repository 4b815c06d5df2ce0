// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/notifications/application/notification_sender.h"
#include "features/notifications/domain/active_notifications.h"
#include "features/notifications/domain/notification_bursts.h"
#include "features/telegram/domain/session_store.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace corvelle {

/// Shows TDLib's notifications on the desktop. TDLib decides what notifies, by the account's own
/// settings, and withdraws what was read or deleted; the notifier follows its notification
/// updates through the session (ActiveNotifications), shows each new one (a chat's burst
/// replacing its own, NotificationBursts), closes a desktop notification once TDLib has withdrawn
/// all that it showed, makes the window ask for attention, and asks for a chat to be opened when
/// the user clicks its notification. Nothing shows for a chat that the user is looking at (the
/// window active, with the chat on show), and a message's text never shows where the account
/// keeps previews off.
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
    using Clock = std::function<NotificationBursts::TimePoint()>;

    /// Starts following `store` now: notifications that were active before are not news. The
    /// sender becomes the notifier's child.
    DesktopNotifier(std::shared_ptr<SessionStore> store, NotificationSender *sender, Window window,
                    Clock clock = systemClock(), QObject *parent = nullptr);

    static Clock systemClock();

Q_SIGNALS:
    /// The user clicked the notification of a chat.
    void chatRequested(ChatId chat);

private:
    void _apply(const SessionChange &change, const SessionState &state);
    void _show(const std::vector<ActiveNotifications::Item> &added, const SessionState &state);
    void _perform(const NotificationBursts::Actions &actions);
    void _send(const NotificationBursts::Outgoing &outgoing);

    std::shared_ptr<SessionStore> _store;
    NotificationSender *_sender;
    Window _window;
    Clock _clock;
    ActiveNotifications _active;
    NotificationBursts _bursts;
    SessionStore::Subscription _subscription;
};

} // namespace corvelle
