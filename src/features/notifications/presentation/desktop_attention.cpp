// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/presentation/desktop_attention.h"

#include "core/config/application_name.h"
#include "core/error/errors.h"
#include "core/ui/screen.h"
#include "features/notifications/application/desktop_notifier.h"
#include "features/notifications/data/dbus_notification_sender.h"
#include "features/notifications/domain/unread_title.h"
#include "features/notifications/notify_log.h"
#include "features/telegram/application/telegram_providers.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace corvelle {

DesktopAttention::DesktopAttention(QWidget *page, std::function<ChatId()> chatOnShow)
    : QObject(page)
    , _page(page)
    , _chatOnShow(std::move(chatOnShow))
{
    page->installEventFilter(this);
}

DesktopAttention::~DesktopAttention() = default;

bool DesktopAttention::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _page)
        return false;
    if (event->type() == QEvent::Show) {
        if (!_store)
            _start();
        else
            _showTitle(_store->state());
    } else if (event->type() == QEvent::Hide && !event->spontaneous() && _window) {
        // The page goes (the router hides a page before it deletes it): the title is the
        // program's alone again. A minimized window's hide is spontaneous and keeps it.
        _window->setWindowTitle(QString::fromLatin1(kApplicationName));
    }
    return false;
}

void DesktopAttention::_start()
{
    try {
        _store = ScopeHost::scopeOf(_page).read(sessionProvider);
    } catch (...) {
        qCWarning(lcNotify, "The unread count and desktop notifications are off: %s",
                  errorText(std::current_exception()).c_str());
        return;
    }
    _window = _page->window();
    _showTitle(_store->state());
    _title = _store->subscribe([this](const SessionChange &change, const SessionState &state) {
        if (std::holds_alternative<session_change::UnreadChatCount>(change)
            || std::holds_alternative<session_change::Authorization>(change))
            _showTitle(state);
    });

    DesktopNotifier::Window window{
        [this] { return _window && _window->isActiveWindow(); },
        _chatOnShow,
        [this] {
            if (_window)
                QApplication::alert(_window);
        },
    };
    _notifier = new DesktopNotifier(_store, new DBusNotificationSender, std::move(window),
                                    DesktopNotifier::systemClock(), this);
    connect(_notifier, &DesktopNotifier::chatRequested, this, [this](ChatId chat) {
        if (_window) {
            if (_window->isMinimized())
                _window->showNormal();
            _window->show();
            _window->raise();
            _window->activateWindow();
        }
        Q_EMIT chatRequested(chat);
    });
}

void DesktopAttention::_showTitle(const SessionState &state)
{
    if (_window && _page->isVisible())
        _window->setWindowTitle(QString::fromStdString(windowTitleFor(state)));
}

} // namespace corvelle
