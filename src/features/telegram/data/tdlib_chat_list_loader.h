#pragma once

#include "core/json/json_object.h"
#include "features/telegram/data/tdlib_request_deadlines.h"
#include "features/telegram/domain/telegram_service.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace corvelle {

/// Loads the main chat list once: "getChats" for up to 50 chat ids, then "getChat" for each id
/// in turn, one request at a time, each waiting at most tdlibRequestTimeout. Any failure ends the
/// load with that failure and drops what was loaded so far. Nothing is kept between loads.
class TdlibChatListLoader {
public:
    /// Sends a request and waits for its answer, failing with a TdlibException for TDLib's
    /// "error" answers and with a TimeoutException when no answer comes in time.
    using Send = std::function<QCoro::Task<JsonObject>(const JsonObject &request, std::chrono::milliseconds timeout)>;

    explicit TdlibChatListLoader(Send send);

    /// The loader must outlive the returned task.
    QCoro::Task<TelegramChatList> load();

    static constexpr int chatLimit = 50;

private:
    Send _send;
};

} // namespace corvelle
