// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_state.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace corvelle {

/// The session as TDLib has reported it: one SessionState, folded from every update in the order
/// the updates came, and the changes of each fold handed to whoever follows the store. A reader
/// takes the current state, then follows the changes, so nothing depends on when it started
/// reading. Main thread only; changes are delivered at once, in order, within apply(). An event
/// applied by a listener while a change is being handed out is folded once that delivery is over,
/// so that every listener hears every change in order, with the state as it stood after it.
class SessionStore {
public:
    using Listener = std::function<void(const SessionChange &change, const SessionState &state)>;

    /// Stops a listener's deliveries when it goes (or when cancelled), even during a delivery.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        ~Subscription() { cancel(); }
        void cancel();

    private:
        friend class SessionStore;
        Subscription(std::weak_ptr<SessionStore *> store, std::uint64_t id)
            : _store(std::move(store))
            , _id(id)
        {
        }
        std::weak_ptr<SessionStore *> _store;
        std::uint64_t _id = 0;
    };

    SessionStore();
    SessionStore(const SessionStore &) = delete;
    SessionStore &operator=(const SessionStore &) = delete;

    const SessionState &state() const { return _state; }

    /// Folds the event and hands its changes to every listener (later, within the outer apply(),
    /// when called during a delivery).
    void apply(SessionEvent event);

    /// Follows the changes from now on; read state() for what came before.
    [[nodiscard]] Subscription subscribe(Listener listener);

    std::size_t listenerCount() const;

private:
    void _unsubscribe(std::uint64_t id);
    void _foldAndDeliver(SessionEvent event);

    SessionState _state;
    std::vector<SessionChange> _changes;
    struct Entry {
        std::uint64_t id;
        /// Boxed, so that a listener stays where it is while it runs, whatever happens to the
        /// vector meanwhile.
        std::unique_ptr<Listener> listener;
    };
    std::vector<Entry> _listeners;
    std::uint64_t _nextId = 1;
    bool _delivering = false;
    /// Events applied during a delivery, folded in order after it.
    std::deque<SessionEvent> _pending;
    bool _removed = false;
    /// What subscriptions reach the store through; it points nowhere once the store is gone.
    std::shared_ptr<SessionStore *> _self;
};

} // namespace corvelle
