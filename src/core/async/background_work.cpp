// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/async/background_work.h"

#include "core/scope/error_report.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace corvelle::backgroundWork {

namespace {

std::size_t pendingCount = 0;
/// The loop of waitUntilDone while it runs; it quits when the last task ends.
QPointer<QEventLoop> waitingLoop;

QCoro::Task<> track(QCoro::Task<> task, const char *what)
{
    ++pendingCount;
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(std::current_exception(), what);
    }
    if (--pendingCount == 0 && waitingLoop)
        waitingLoop->quit();
}

} // namespace

void start(QCoro::Task<> task, const char *what)
{
    // The tracking coroutine owns the task and frees itself when both have ended.
    track(std::move(task), what);
}

std::size_t pending()
{
    return pendingCount;
}

bool waitUntilDone(std::chrono::milliseconds timeout)
{
    if (pendingCount == 0)
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    const QPointer<QEventLoop> outer = std::exchange(waitingLoop, &loop);
    loop.exec();
    waitingLoop = outer;
    if (pendingCount == 0 && outer)
        outer->quit();
    return pendingCount == 0;
}

} // namespace corvelle::backgroundWork
