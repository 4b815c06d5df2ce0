// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online_presence.h"

#include "app/app_log.h"
#include "features/telegram/application/background_request.h"
#include "features/telegram/application/telegram_providers.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace corvelle {

OnlinePresence::OnlinePresence(std::shared_ptr<TelegramService> service, QObject *parent)
    : QObject(parent)
    , _service(std::move(service))
{
    // Every window of the program hears its own activation (QApplication::setActiveWindow, and the
    // platform's); the application hears when its focus window changes, to none among them.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { _scheduleUpdate(); });
    _subscription = _service->session()->subscribe([this](const SessionChange &change, const SessionState &) {
        if (std::holds_alternative<session_change::Authorization>(change))
            _scheduleUpdate();
    });
    _scheduleUpdate();
}

OnlinePresence::~OnlinePresence()
{
    goOffline();
}

void OnlinePresence::goOffline()
{
    _stopped = true;
    if (_saidOnline && _signedIn())
        _say(false);
}

bool OnlinePresence::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
        _scheduleUpdate();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OnlinePresence::_scheduleUpdate()
{
    if (std::exchange(_updateScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] {
        _updateScheduled = false;
        _update();
    });
}

void OnlinePresence::_update()
{
    if (_stopped)
        return;
    const bool signedIn = _signedIn();
    if (!signedIn) {
        // A session that ended took the status with it: a new one starts offline.
        _saidOnline = false;
        return;
    }
    const bool active = QApplication::activeWindow() != nullptr;
    if (active != _saidOnline)
        _say(active);
}

bool OnlinePresence::_signedIn() const
{
    return _service->session()->state().authorization.step == AuthorizationStep::Ready;
}

void OnlinePresence::_say(bool online)
{
    _saidOnline = online;
    qCDebug(lcApp, "Telling Telegram that the user is %s", online ? "online" : "offline");
    sendInBackground(_service, telegram_request::SetOnline{online}, "Telling Telegram whether the user is online");
}

const Provider<std::shared_ptr<OnlinePresence>> onlinePresenceProvider{[](CreationContext &context) {
    return std::make_shared<OnlinePresence>(context.observe(telegramServiceProvider));
}};

} // namespace corvelle
