#include "features/telegram/data/tdlib_inbox.h"

#include <QMetaObject>

namespace corvelle {

void TdlibInbox::attach(QObject *context, Handler handler)
{
    _handler = std::move(handler);
    std::lock_guard lock(_mutex);
    _context = context;
    if (!_queue.empty())
        scheduleDrainLocked();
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
    std::lock_guard lock(_mutex);
    if (_closed)
        return;
    _queue.push_back(std::move(object));
    if (_context)
        scheduleDrainLocked();
}

void TdlibInbox::scheduleDrainLocked()
{
    if (_drainScheduled)
        return;
    _drainScheduled = true;
    // One queued call drains everything that has arrived by the time it runs.
    QMetaObject::invokeMethod(
        _context, [weak = weak_from_this()] {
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
