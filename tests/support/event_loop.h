// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <chrono>
#include <functional>

namespace corvelle::testing {

/// Runs the event loop until `condition` holds or `timeout` has passed; returns the condition.
inline bool runUntil(const std::function<bool()> &condition,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

/// Handles everything that is already posted (and what that posts in turn), without waiting.
inline void drainEvents()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace corvelle::testing
