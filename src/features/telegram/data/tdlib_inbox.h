#pragma once

#include "core/json/json_object.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace corvelle {

/// The main thread's inbox for what the receive thread decodes: first in, first out. Objects
/// wait until a handler is attached and are then handed to it on the main thread. It is the only
/// thing the two threads share.
///
/// The receive thread wakes the main thread through an event counter of the kernel (an eventfd)
/// that the main thread's event loop watches: one write per burst of objects, made after the lock
/// is let go. The counter is the only thing besides the queue that both threads touch, and it is
/// a system call on either side, so ThreadSanitizer sees the hand-over as well as the lock.
class TdlibInbox : public std::enable_shared_from_this<TdlibInbox> {
public:
    using Handler = std::function<void(JsonObject)>;

    /// The receive thread's end: it can post, and nothing else.
    class Sender {
    public:
        explicit Sender(std::shared_ptr<TdlibInbox> inbox)
            : _inbox(std::move(inbox))
        {
        }
        /// Dropped once the inbox is closed.
        void post(JsonObject object) const { _inbox->post(std::move(object)); }

    private:
        std::shared_ptr<TdlibInbox> _inbox;
    };

    /// Throws an IoException when the system gives no event counter.
    TdlibInbox();
    ~TdlibInbox();

    TdlibInbox(const TdlibInbox &) = delete;
    TdlibInbox &operator=(const TdlibInbox &) = delete;

    Sender sender() { return Sender(shared_from_this()); }

    /// Main thread. Hands every object that waits, and each later one, to `handler`, on turns of
    /// the main thread's event loop, for as long as `context` lives. Call once.
    void attach(QObject *context, Handler handler);

    /// Main thread. Drops what is not handled yet and everything posted later, and stops watching
    /// for wake-ups. Call it before the last reference on the main thread goes.
    void close();

private:
    void post(JsonObject object);
    /// Wakes the main thread; called without the lock, once per drain pending.
    void wake();
    void drain();

    /// The eventfd; lives as long as the inbox, so that a late post still writes to it.
    int _wakeUp = -1;
    std::mutex _mutex;
    std::deque<JsonObject> _queue;
    /// Written by the main thread only, under the lock.
    bool _closed = false;
    bool _attached = false;
    bool _drainScheduled = false;
    // Touched on the main thread only.
    std::unique_ptr<QSocketNotifier> _notifier;
    Handler _handler;
};

} // namespace corvelle
