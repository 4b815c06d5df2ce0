// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/notifications/application/notification_sender.h"

#include <vector>

namespace corvelle::testing {

/// A desktop that records what it is asked to show and to close; the test answers.
class RecordingSender : public NotificationSender {
public:
    struct Sent {
        Notification notification;
        Answer answer;
    };
    void send(const Notification &notification, Answer answer) override
    {
        sent.push_back({notification, std::move(answer)});
    }
    void close(std::uint32_t id) override { withdrawn.push_back(id); }

    std::vector<Sent> sent;
    std::vector<std::uint32_t> withdrawn;
};

} // namespace corvelle::testing
