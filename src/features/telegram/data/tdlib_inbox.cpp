// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_inbox.h"

#include "core/error/errors.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include <sys/eventfd.h>
#include <unistd.h>

namespace corvelle {

namespace {

/// The lists' buffers are kept between turns up to this many objects; one that a burst grew
/// beyond it is let go once emptied, so that an idle inbox holds little.
constexpr std::size_t kKeptListCapacity = 256;

} // namespace

TdlibInbox::TdlibInbox()
    : _wakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (_wakeUp < 0)
        throw IoException(std::string("Cannot create the TDLib inbox's wake-up: ") + std::strerror(errno));
}

TdlibInbox::~TdlibInbox()
{
    _notifier.reset();
    ::close(_wakeUp);
}

void TdlibInbox::attach(QObject *context, Handler handler)
{
    _handler = std::move(handler);
    _notifier = std::make_unique<QSocketNotifier>(_wakeUp, QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, context, [this] {
        // Cleared before the queue is taken: a wake-up written after this read is for objects
        // that this drain may miss, and it makes the notifier fire again.
        std::uint64_t count;
        while (::read(_wakeUp, &count, sizeof count) < 0 && errno == EINTR) {}
        _drain();
    });
    {
        std::lock_guard lock(_mutex);
        _attached = true;
        if (_queue.empty() || _drainScheduled)
            return;
        _drainScheduled = true;
    }
    _wake();
}

void TdlibInbox::close()
{
    {
        std::lock_guard lock(_mutex);
        _closed = true;
        _queue.clear();
    }
    _notifier.reset();
}

void TdlibInbox::_post(JsonObject object)
{
    {
        std::lock_guard lock(_mutex);
        if (_closed)
            return;
        _queue.push_back(std::move(object));
        if (!_attached || _drainScheduled)
            return;
        _drainScheduled = true;
    }
    // The wake-up goes out after the lock is let go. It wakes the main thread with a system
    // call; a main thread that woke on another core while the lock was still held here went
    // straight to sleep again on the lock in drain, and waking it a second time cost far more
    // than the rest of the round trip.
    _wake();
}

void TdlibInbox::_wake()
{
    // One wake-up drains everything that has arrived by the time the main thread takes it. The
    // write fails only when the counter would overflow, and then a wake-up is pending anyway.
    const std::uint64_t one = 1;
    while (::write(_wakeUp, &one, sizeof one) < 0 && errno == EINTR) {}
}

void TdlibInbox::_drain()
{
    // The buffer kept from the last drain; none in a drain that a handler starts by running the
    // event loop (a modal dialog), which takes a batch of its own.
    std::vector<JsonObject> batch = std::move(_batch);
    batch.clear();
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
    // Only moved-from objects are left: the list's buffer is kept for the next swap, unless a
    // burst made it large.
    batch.clear();
    if (batch.capacity() <= kKeptListCapacity)
        _batch = std::move(batch);
}

void TdlibInbox::giveBack(JsonObject object) noexcept
{
    if (object.json().is_null())
        return;
    std::unique_lock lock(_mutex);
    if (_receiverEnded) {
        lock.unlock();
        return; // destroyed here, as the receive thread is gone
    }
    try {
        _givenBack.push_back(std::move(object));
    } catch (const std::bad_alloc &) {
        // No room to hand it over: destroyed here, as it would be without the hand-back.
    }
}

void TdlibInbox::_destroyGivenBack(bool receiverEnds)
{
    {
        std::lock_guard lock(_mutex);
        _dying.swap(_givenBack);
        if (receiverEnds)
            _receiverEnded = true;
    }
    _dying.clear();
    if (_dying.capacity() > kKeptListCapacity)
        std::vector<JsonObject>().swap(_dying);
}

} // namespace corvelle
