#pragma once

#include "features/telegram/data/tdlib_bridge.h"

namespace corvelle {

/// The bridge's private request path, as the chat list loader uses it: what the benchmarks time
/// a single request's round trip through.
class TdlibBridgeTestAccess {
public:
    static QCoro::Task<JsonObject> sendForResult(TdlibBridge &bridge, const JsonObject &request)
    {
        return bridge._sendForResult(request);
    }
};

} // namespace corvelle
