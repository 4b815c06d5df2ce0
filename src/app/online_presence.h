// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/scope/provider.h"
#include "features/telegram/domain/telegram_service.h"

#include <QObject>

#include <memory>

namespace corvelle {

/// Tells Telegram that the user is online while one of the program's windows is active and the
/// session is signed in, and offline when neither holds any more: contacts see the user here,
/// and Telegram spares the phone what the user reads here. TDLib takes the user for offline until
/// told otherwise.
///
/// Each change of what it tells sends one request: window activations that come and go within a
/// turn of the event loop, or that leave the program active (a dialog of its own taking over, say),
/// send nothing. One lives for the scope (onlinePresenceProvider), so that the pages that come
/// and go say nothing of their own.
class OnlinePresence : public QObject {
    Q_OBJECT

public:
    OnlinePresence(std::shared_ptr<TelegramService> service, QObject *parent = nullptr);
    ~OnlinePresence() override;

    /// Says offline, if it said online and the session is still signed in, and then nothing more:
    /// the exit calls it before TDLib closes its client, so that this request goes first. Going,
    /// it does the same.
    void goOffline();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Looks again at the windows and the session in the next turn of the event loop, once for
    /// all that changed until then.
    void _scheduleUpdate();
    void _update();
    bool _signedIn() const;
    void _say(bool online);

    std::shared_ptr<TelegramService> _service;
    SessionStore::Subscription _subscription;
    bool _saidOnline = false;
    bool _updateScheduled = false;
    bool _stopped = false;
};

/// The scope's one OnlinePresence, made when the signed-in window first shows.
extern const Provider<std::shared_ptr<OnlinePresence>> onlinePresenceProvider;

} // namespace corvelle
