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
    /// Forgets what was sent so far.
    void clearSent();
    std::vector<Json> sent() const;
    /// The sent requests of one "@type", in order.
    std::vector<Json> sentOfType(std::string_view type) const;
    int clientsCreated() const;
    std::size_t receiveCalls() const;
    /// How many threads have called td_receive and not ended yet.
    std::size_t receivingThreads() const;

    /// Called with each request inside td_send (on the sending thread).
    void setResponder(std::function<void(const Json &request)> responder);

private:
    static void respond(void *context, const char *request);

    void *_library = nullptr;
    std::function<void(const Json &)> _responder;
};

} // namespace corvelle::testing
