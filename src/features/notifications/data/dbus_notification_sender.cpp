// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/data/dbus_notification_sender.h"

#include "core/config/application_name.h"
#include "features/notifications/notify_log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

namespace corvelle {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

/// Whether a session bus is there to connect to. Without an address, the D-Bus library would try
/// to start a bus of its own for the X display (dbus-launch), which takes a process and time:
/// only the address given, or the bus socket that a systemd user session puts in the runtime
/// folder, count.
bool sessionBusNamed()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

std::optional<QDBusConnection> DBusNotificationSender::_bus()
{
    if (_busState == BusState::Missing)
        return std::nullopt;
    if (_busState == BusState::Untried) {
        if (!sessionBusNamed()) {
            qCWarning(lcNotify, "No session bus, so no desktop notifications");
            _busState = BusState::Missing;
            return std::nullopt;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCWarning(lcNotify, "The session bus cannot be reached, so no desktop notifications: %s",
                      qPrintable(bus.lastError().message()));
            _busState = BusState::Missing;
            return std::nullopt;
        }
        // From any sender (naming the service would have the library ask the bus for its owner
        // and wait for the answer); only the ids that this program made count.
        bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(_actionInvoked(uint, QString)));
        bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(_notificationClosed(uint, uint)));
        _busState = BusState::Connected;
    }
    return QDBusConnection::sessionBus();
}

void DBusNotificationSender::send(const Notification &notification, Answer answer)
{
    const auto bus = _bus();
    if (!bus) {
        // Later, as an answer from the bus would come.
        QTimer::singleShot(0, this, [answer = std::move(answer)] { answer(std::nullopt); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString desktopEntry = QGuiApplication::desktopFileName();
    QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry},
                      {QStringLiteral("category"), QStringLiteral("im.received")}};
    if (notification.silent)
        hints.insert(QStringLiteral("suppress-sound"), true);
    // The body may hold markup (the servers in use all read it): the message's own "<" and "&"
    // are escaped so that they show as written. The summary is plain text.
    call << QString::fromLatin1(kApplicationName) << uint(notification.replacesId) << desktopEntry
         << notification.summary << notification.body.toHtmlEscaped()
         << QStringList{kDefaultAction, QStringLiteral("Open")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, answer = std::move(answer)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    if (!std::exchange(_failureSaid, true))
                        qCWarning(lcNotify, "A desktop notification could not be shown (said once): %s",
                                  qPrintable(reply.error().name()));
                    answer(std::nullopt);
                    return;
                }
                answer(reply.value());
            });
}

void DBusNotificationSender::close(std::uint32_t id)
{
    // A notification was shown only over a bus that is connected already: nothing connects here.
    if (_busState != BusState::Connected || id == 0)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << uint(id);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError())
            qCDebug(lcNotify, "A desktop notification could not be closed: %s", qPrintable(reply.error().name()));
    });
}

void DBusNotificationSender::_actionInvoked(uint id, const QString &action)
{
    if (action == kDefaultAction)
        Q_EMIT activated(id);
}

void DBusNotificationSender::_notificationClosed(uint id, uint)
{
    Q_EMIT closed(id);
}

} // namespace corvelle
