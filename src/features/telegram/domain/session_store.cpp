// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/domain/session_store.h"

#include "features/telegram/domain/session_log.h"
#include <QScopeGuard>
#include <algorithm>
#include <utility>

namespace corvelle {

SessionStore::Subscription::Subscription(Subscription &&other) noexcept
    : _store(std::move(other._store))
    , _id(std::exchange(other._id, 0))
{
}

SessionStore::Subscription &SessionStore::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        cancel();
        _store = std::move(other._store);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void SessionStore::Subscription::cancel()
{
    if (_id == 0)
        return;
    if (const auto store = _store.lock())
        (*store)->_unsubscribe(_id);
    _id = 0;
    _store.reset();
}

SessionStore::SessionStore()
    : _self(std::make_shared<SessionStore *>(this))
{
}

void SessionStore::apply(SessionEvent event)
{
    if (_delivering) {
        _pending.push_back(std::move(event));
        return;
    }
    _foldAndDeliver(std::move(event));
    while (!_pending.empty()) {
        SessionEvent next = std::move(_pending.front());
        _pending.pop_front();
        _foldAndDeliver(std::move(next));
    }
}

void SessionStore::_foldAndDeliver(SessionEvent event)
{
    _changes.clear();
    applySessionEvent(_state, std::move(event), _changes);
    _delivering = true;
    // Even when a listener throws, the delivery ends here: later events are still delivered.
    const auto delivered = qScopeGuard([this] {
        _delivering = false;
        if (_removed) {
            std::erase_if(_listeners, [](const Entry &entry) { return entry.id == 0; });
            _removed = false;
        }
    });
    for (const SessionChange &change : _changes) {
        logSessionChange(change, _state);
        // A listener added during the delivery has read the state with this change in it: it
        // hears from the next change on. One removed stops at once.
        const std::size_t listening = _listeners.size();
        for (std::size_t i = 0; i < listening; ++i) {
            if (_listeners[i].id != 0)
                (*_listeners[i].listener)(change, _state);
        }
    }
}

SessionStore::Subscription SessionStore::subscribe(Listener listener)
{
    const std::uint64_t id = _nextId++;
    _listeners.push_back({id, std::make_unique<Listener>(std::move(listener))});
    return Subscription(_self, id);
}

std::size_t SessionStore::listenerCount() const
{
    return static_cast<std::size_t>(
        std::count_if(_listeners.begin(), _listeners.end(), [](const Entry &entry) { return entry.id != 0; }));
}

void SessionStore::_unsubscribe(std::uint64_t id)
{
    for (Entry &entry : _listeners) {
        if (entry.id == id) {
            if (_delivering) {
                // The entry stays until the delivery ends: the listener may be the one running.
                entry.id = 0;
                _removed = true;
            } else {
                _listeners.erase(_listeners.begin() + (&entry - _listeners.data()));
            }
            return;
        }
    }
}

} // namespace corvelle
