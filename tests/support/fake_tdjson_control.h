// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelle::testing {

/// The test's side of the fake TDLib library. It opens the library by the same bare name as the
/// program's bindings, so both reach the one copy that the library path finds first.
class FakeTdjson {
public:
    /// Opens the fake and resets it: nothing queued, nothing sent, no responder.
    FakeTdjson();
    ~FakeTdjson();

    /// Queues raw bytes for td_receive.
    void push(std::string_view bytes);
    void pushObject(const Json &object) { push(std::string_view(object.dump())); }

    /// Ends the receive call that waits now (or the next one) at once with nothing.
    void interruptReceive();
    /// Makes an empty receive call wait `scale` times its time-out; reset to 1 by the constructor.
    void setReceiveWaitScale(double scale);

    std::vector<std::string> sentTexts() const;
    /// Forgets what was sent so far, and calls() with it.
    void clearSent();
    std::vector<Json> sent() const;
    /// The sent requests of one "@type", in order.
    std::vector<Json> sentOfType(std::string_view type) const;
    /// What td_execute was given, in order; clearSent keeps it.
    std::vector<std::string> executedTexts() const;
    /// The entry points called, by name, in order: "td_execute", "td_create_client_id" and
    /// "td_send" (td_receive, called again and again, is left out).
    std::vector<std::string> calls() const;
    int clientsCreated() const;
    std::size_t receiveCalls() const;
    /// The time-out, in seconds, that the latest td_receive was given; -1 before any.
    double lastReceiveTimeout() const;
    /// How many threads have called td_receive and not ended yet.
    std::size_t receivingThreads() const;

    /// Has the fake send TDLib's notification updates after what the test pushes, as TDLib
    /// would (fake_tdjson_notifications.cpp says how); off again with the next FakeTdjson.
    void emulateNotifications();

    /// Called with each request inside td_send (on the sending thread).
    void setResponder(std::function<void(const Json &request)> responder);

private:
    std::vector<std::string> _record(int which) const;
    static void _respond(void *context, const char *request);

    void *_library = nullptr;
    std::function<void(const Json &)> _responder;
};

} // namespace corvelle::testing
