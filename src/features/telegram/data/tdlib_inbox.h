// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QSocketNotifier;

namespace corvelle {

/// The main thread's inbox for what the receive thread decodes: first in, first out. Objects
/// wait until a handler is attached and are then handed to it on the main thread. It is the only
/// thing the two threads share.
///
/// What the main thread is done with goes back the same way (giveBack): the receive thread, which
/// took the object's memory, destroys it between two receive calls, while the main thread goes on.
/// Each thread so frees only what it allocated, which every allocator serves from the thread's
/// own cache, and the main thread never walks a received tree to take it down.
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
        void post(JsonObject object) const { _inbox->_post(std::move(object)); }
        /// Destroys what the main thread has given back so far.
        void destroyGivenBack() const { _inbox->_destroyGivenBack(false); }
        /// The receive thread ends: it destroys what was given back, and whatever comes back
        /// later is destroyed where it is given.
        void receiverEnds() const { _inbox->_destroyGivenBack(true); }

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

    /// Main thread. Hands an object that came through the inbox back to the receive thread, which
    /// destroys it at its next wake (an object or a receive call's time-out). Once that thread has
    /// ended, the object is destroyed here and now. An empty (moved-from) object is left alone.
    /// Raises nothing: it is called from destructors.
    void giveBack(JsonObject object) noexcept;

private:
    void _post(JsonObject object);
    void _destroyGivenBack(bool receiverEnds);
    /// Wakes the main thread; called without the lock, once per drain pending.
    void _wake();
    void _drain();

    /// The eventfd; lives as long as the inbox, so that a late post still writes to it.
    int _wakeUp = -1;
    std::mutex _mutex;
    // Each thread swaps the other's list for one of its own, emptied, so that the lists' buffers
    // pass back and forth and are seldom made anew.
    std::vector<JsonObject> _queue;
    std::vector<JsonObject> _givenBack;
    /// The receive thread has ended: nothing given back would be destroyed. Under the lock.
    bool _receiverEnded = false;
    /// Written by the main thread only, under the lock.
    bool _closed = false;
    bool _attached = false;
    bool _drainScheduled = false;
    // Touched on the main thread only.
    std::unique_ptr<QSocketNotifier> _notifier;
    Handler _handler;
    std::vector<JsonObject> _batch;
    // Touched on the receive thread only.
    std::vector<JsonObject> _dying;
};

} // namespace corvelle
