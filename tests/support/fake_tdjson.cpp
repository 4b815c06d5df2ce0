// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for TDLib's JSON library. It exports TDLib's four entry points and, besides, control
// functions through which a test feeds td_receive and reads what came through td_send. It knows
// nothing of TDLib's protocol: what it delivers is whatever the test (or its responder) pushes,
// and, once turned on, the notification updates that TDLib would send after it
// (fake_tdjson_notifications.cpp).
#include "support/fake_tdjson_notifications.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#define FAKE_TDJSON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Fake {
    std::mutex mutex;
    std::condition_variable pushed;
    std::deque<std::string> inbox;     // what td_receive hands out next
    std::vector<std::string> sent;     // every td_send, in order
    std::vector<std::string> executed; // every td_execute, in order
    std::vector<std::string> calls;    // the names of td_execute, td_create_client_id and td_send, in order of call
    double lastReceiveTimeout = -1;    // what the latest td_receive was given; -1 before any
    int nextClientId = 1;
    int clientsCreated = 0;
    std::size_t receiveCalls = 0;
    std::size_t receivingThreads = 0; // threads that have called td_receive and not ended yet
    std::size_t interrupts = 0;       // td_receive calls to end at once with nothing
    double receiveWaitScale = 1.0;    // how much of its time-out an empty td_receive waits
    void (*responder)(void *, const char *) = nullptr;
    void *responderContext = nullptr;
};

Fake &fake()
{
    static Fake instance;
    return instance;
}

thread_local std::string lastReceived;

/// Counts a thread among the receiving ones from its first td_receive until it ends. Made under
/// the fake's lock, together with the count of that first call.
struct ReceivingThread {
    ReceivingThread() { ++fake().receivingThreads; }
    ~ReceivingThread()
    {
        std::lock_guard lock(fake().mutex);
        --fake().receivingThreads;
    }
};

} // namespace

// Each variant that lacks one entry point (FAKE_TDJSON_WITHOUT_TD_...) stands for a library
// that is not TDLib, or not all of it.
#ifndef FAKE_TDJSON_WITHOUT_TD_CREATE_CLIENT_ID
FAKE_TDJSON_EXPORT int td_create_client_id()
{
    std::lock_guard lock(fake().mutex);
    ++fake().clientsCreated;
    fake().calls.emplace_back("td_create_client_id");
    return fake().nextClientId++;
}
#endif

#ifndef FAKE_TDJSON_WITHOUT_TD_SEND
FAKE_TDJSON_EXPORT void td_send(int, const char *request)
{
    void (*responder)(void *, const char *);
    void *context;
    {
        std::lock_guard lock(fake().mutex);
        fake().sent.emplace_back(request);
        fake().calls.emplace_back("td_send");
        responder = fake().responder;
        context = fake().responderContext;
    }
    fake_tdjson::seeRequest(request);
    if (responder)
        responder(context, request);
}
#endif

#ifndef FAKE_TDJSON_WITHOUT_TD_RECEIVE
FAKE_TDJSON_EXPORT const char *td_receive(double timeout)
{
    std::unique_lock lock(fake().mutex);
    ++fake().receiveCalls;
    fake().lastReceiveTimeout = timeout;
    [[maybe_unused]] thread_local ReceivingThread receivingThread;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout * fake().receiveWaitScale);
    if (!fake().pushed.wait_until(lock, deadline, [] { return !fake().inbox.empty() || fake().interrupts; }))
        return nullptr;
    if (fake().interrupts) {
        --fake().interrupts;
        return nullptr;
    }
    lastReceived = std::move(fake().inbox.front());
    fake().inbox.pop_front();
    return lastReceived.c_str();
}
#endif

#ifndef FAKE_TDJSON_WITHOUT_TD_EXECUTE
FAKE_TDJSON_EXPORT const char *td_execute(const char *request)
{
    std::lock_guard lock(fake().mutex);
    fake().executed.emplace_back(request);
    fake().calls.emplace_back("td_execute");
    return nullptr;
}
#endif

/// Queues `length` bytes (any bytes, not only JSON) for a later td_receive.
FAKE_TDJSON_EXPORT void fake_tdjson_push(const char *data, std::size_t length)
{
    std::vector<std::string> following = fake_tdjson::notificationsAfter(std::string_view(data, length));
    {
        std::lock_guard lock(fake().mutex);
        fake().inbox.emplace_back(data, length);
        for (std::string &update : following)
            fake().inbox.push_back(std::move(update));
    }
    fake().pushed.notify_all();
}

namespace {

/// One of the fake's records: 0 for what td_send was given, 1 for what td_execute was given, 2
/// for the names of the entry points called.
std::vector<std::string> &record(int which)
{
    switch (which) {
    case 1:
        return fake().executed;
    case 2:
        return fake().calls;
    default:
        return fake().sent;
    }
}

} // namespace

FAKE_TDJSON_EXPORT std::size_t fake_tdjson_record_count(int which)
{
    std::lock_guard lock(fake().mutex);
    return record(which).size();
}

/// Copies the `index`th text of a record into `buffer` (at most `capacity` bytes, no NUL added)
/// and returns its full length.
FAKE_TDJSON_EXPORT std::size_t fake_tdjson_record_copy(int which, std::size_t index, char *buffer, std::size_t capacity)
{
    std::lock_guard lock(fake().mutex);
    const std::string &text = record(which).at(index);
    if (capacity > 0)
        std::memcpy(buffer, text.data(), std::min(capacity, text.size()));
    return text.size();
}

FAKE_TDJSON_EXPORT int fake_tdjson_clients_created()
{
    std::lock_guard lock(fake().mutex);
    return fake().clientsCreated;
}

FAKE_TDJSON_EXPORT std::size_t fake_tdjson_receive_calls()
{
    std::lock_guard lock(fake().mutex);
    return fake().receiveCalls;
}

FAKE_TDJSON_EXPORT double fake_tdjson_last_receive_timeout()
{
    std::lock_guard lock(fake().mutex);
    return fake().lastReceiveTimeout;
}

/// How many threads have called td_receive and not ended yet. A thread is counted from its first
/// call, and no longer once it has ended.
FAKE_TDJSON_EXPORT std::size_t fake_tdjson_receiving_threads()
{
    std::lock_guard lock(fake().mutex);
    return fake().receivingThreads;
}

/// Calls `responder` with every request, inside td_send, after it has been recorded.
FAKE_TDJSON_EXPORT void fake_tdjson_set_responder(void (*responder)(void *, const char *), void *context)
{
    std::lock_guard lock(fake().mutex);
    fake().responder = responder;
    fake().responderContext = context;
}

/// Makes the next td_receive (a waiting one, or the next call) return nothing at once, as if
/// its time had run out.
FAKE_TDJSON_EXPORT void fake_tdjson_interrupt_receive()
{
    {
        std::lock_guard lock(fake().mutex);
        ++fake().interrupts;
    }
    fake().pushed.notify_all();
}

/// Makes an empty td_receive wait `scale` times its time-out (1 by default), so that a test can
/// watch it run out again and again without waiting seconds for each.
FAKE_TDJSON_EXPORT void fake_tdjson_set_receive_wait_scale(double scale)
{
    std::lock_guard lock(fake().mutex);
    fake().receiveWaitScale = scale;
}

/// Forgets what was sent, and the order of the calls with it (a test that sends thousands of
/// requests would otherwise keep a name for each); what td_execute was given stays.
FAKE_TDJSON_EXPORT void fake_tdjson_clear_sent()
{
    std::lock_guard lock(fake().mutex);
    fake().sent.clear();
    fake().calls.clear();
}

/// Turns TDLib's notifications on (`on` not 0) or off, forgetting what they followed.
FAKE_TDJSON_EXPORT void fake_tdjson_emulate_notifications(int on)
{
    fake_tdjson::emulateNotifications(on != 0);
}

/// Forgets what was sent and drops what was not received yet; the notifications are off.
FAKE_TDJSON_EXPORT void fake_tdjson_reset()
{
    fake_tdjson::emulateNotifications(false);
    std::lock_guard lock(fake().mutex);
    fake().inbox.clear();
    fake().sent.clear();
    fake().executed.clear();
    fake().calls.clear();
    fake().lastReceiveTimeout = -1;
    fake().interrupts = 0;
    fake().receiveWaitScale = 1.0;
    fake().clientsCreated = 0;
    fake().responder = nullptr;
    fake().responderContext = nullptr;
}
