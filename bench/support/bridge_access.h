// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/data/tdlib_errors.h"
#include "features/telegram/data/tdlib_inbox.h"

#include <cstddef>
#include <memory>
#include <variant>

namespace corvelle {

/// The bridge's private request path, for requests that have no typed form (TDLib's test
/// requests among them): what the benchmarks time a single request's round trip through.
class TdlibBridgeTestAccess {
public:
    static QCoro::Task<JsonObject> sendForResult(TdlibBridge &bridge, const JsonObject &request)
    {
        return bridge._sendForResult(request);
    }

    /// A request as send() takes it: TDLib's refusal read into its TdlibException and given as a
    /// value; an answer read on the main thread (here only its number of members, as the test
    /// requests have no types of their own to be read into) and then handed back to the receive
    /// thread, which destroys it.
    static QCoro::Task<std::variant<std::size_t, TdlibException>> reply(TdlibBridge &bridge, const JsonObject &request)
    {
        QCoro::Task<JsonObject> answered =
            bridge._sendForResult(request, kTdlibRequestTimeout, TdlibBridge::AnswerErrors::Returned);
        std::weak_ptr<TdlibInbox> receivedThrough = bridge._receivePort;
        JsonObject answer = co_await std::move(answered);
        std::variant<std::size_t, TdlibException> read = answer.size();
        if (answer.typeName() == "error")
            read = tdlibExceptionFrom(answer);
        if (auto inbox = receivedThrough.lock())
            inbox->giveBack(std::move(answer));
        co_return read;
    }
};

} // namespace corvelle
