// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvelle {

/// Where notifications go: the desktop's notification service. Sending never waits: the answer
/// comes later, from the event loop.
class NotificationSender : public QObject {
    Q_OBJECT

public:
    struct Notification {
        /// The id of the notification that this one replaces, or 0 for a new one.
        std::uint32_t replacesId = 0;
        QString summary;
        QString body;
        /// Shown without a sound.
        bool silent = false;
    };
    /// The desktop's id of the notification shown, or nothing when it could not be shown.
    using Answer = std::function<void(std::optional<std::uint32_t> id)>;

    using QObject::QObject;

    /// Shows the notification, with a default action that activated() reports. `answer` is
    /// called once, later, unless the sender goes first.
    virtual void send(const Notification &notification, Answer answer) = 0;
    /// Withdraws a notification that send() showed; nothing happens when it is gone already.
    virtual void close(std::uint32_t id) = 0;

Q_SIGNALS:
    /// The user clicked a notification (its default action).
    void activated(std::uint32_t id);
    /// A notification closed, for whatever reason.
    void closed(std::uint32_t id);
};

} // namespace corvelle
