#pragma once

#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/data/tdlib_errors.h"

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

    /// A request as send() takes it, up to the reading of the answer into a request's own types:
    /// the answer, or TDLib's refusal read into its TdlibException and given as a value.
    static QCoro::Task<std::variant<JsonObject, TdlibException>> reply(TdlibBridge &bridge, const JsonObject &request)
    {
        QCoro::Task<JsonObject> answered =
            bridge._sendForResult(request, tdlibRequestTimeout, TdlibBridge::AnswerErrors::Returned);
        JsonObject answer = co_await std::move(answered);
        if (answer.typeName() != "error")
            co_return std::move(answer);
        co_return tdlibExceptionFrom(answer.requireInt("code"), answer.requireString("message"));
    }
};

} // namespace corvelle
