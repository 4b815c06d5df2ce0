#include "features/telegram/data/tdlib_inbox.h"

#include <QMetaObject>

namespace corvelle {

void TdlibInbox::attach(QObject *context, Handler handler)
{
    _handler = std::move(handler);
    {
        std::lock_guard lock(_mutex);
        _context = context;
        if (_queue.empty() || _drainScheduled)
            return;
        _drainScheduled = true;
    }
    scheduleDrain(context);
}

void TdlibInbox::close()
{
    std::lock_guard lock(_mutex);
    _closed = true;
    _context = nullptr;
    _queue.clear();
}

void TdlibInbox::post(JsonObject object)
{
    QObject *context = nullptr;
    {
        std::lock_guard lock(_mutex);
        if (_closed)
            return;
        _queue.push_back(std::move(object));
        if (!_context || _drainScheduled)
            return;
        _drainScheduled = true;
        context = _context;
    }
    // The queued call goes out after the lock is let go. Posting it wakes the main thread with a
    // system call; a main thread that woke on another core while the lock was still held here
    // went straight to sleep again on the lock in drain, and waking it a second time cost far
    // more than the rest of the round trip.
    scheduleDrain(context);
}

void TdlibInbox::scheduleDrain(QObject *context)
{
    // One queued call drains everything that has arrived by the time it runs.
    QMetaObject::invokeMethod(
        context, [weak = weak_from_this()] {
            if (auto inbox = weak.lock())
                inbox->drain();
        },
        Qt::QueuedConnection);
}

void TdlibInbox::drain()
{
    std::deque<JsonObject> batch;
    {
        std::lock_guard lock(_mutex);
        _drainScheduled = false;
        batch.swap(_queue);
    }
    auto keepAlive = shared_from_this();
    for (auto &object : batch) {
        // A handler may close the inbox; what is left of the batch is then dropped. Only the
        // main thread closes it, and this is the main thread, so the flag needs no lock here.
        if (_closed)
            return;
        _handler(std::move(object));
    }
}

} // namespace corvelle
