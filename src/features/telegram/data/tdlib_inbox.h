#pragma once

#include "core/json/json_object.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corvelle {

/// The main thread's inbox for what the receive thread decodes: first in, first out. Objects
/// wait until a handler is attached and are then handed to it on the main thread, through a
/// queued call. It is the only thing the two threads share.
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

    Sender sender() { return Sender(shared_from_this()); }

    /// Main thread. Hands every object that waits, and each later one, to `handler`, on turns of
    /// the event loop of `context`'s thread. `context` must outlive the inbox's last post: close
    /// the inbox and let the sender's thread end before it goes away.
    void attach(QObject *context, Handler handler);

    /// Main thread. Drops what is not handled yet and everything posted later.
    void close();

private:
    void post(JsonObject object);
    /// Posts the queued call that drains; called without the lock, once per call pending.
    void scheduleDrain(QObject *context);
    void drain();

    std::mutex _mutex;
    std::deque<JsonObject> _queue;
    /// Written by the main thread only, under the lock.
    bool _closed = false;
    bool _drainScheduled = false;
    QObject *_context = nullptr;
    // Touched on the main thread only.
    Handler _handler;
};

} // namespace corvelle
