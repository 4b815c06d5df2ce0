// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_sending_state.h"

#include "features/telegram/data/lenient_json.h"
#include "features/telegram/data/tdlib_errors.h"

#include <algorithm>
#include <limits>
#include <string>

namespace corvelle {

namespace {

/// A 32-bit error code; 0 when missing or out of range.
std::int32_t errorCodeAt(const Json *error)
{
    const auto value = int64MemberAt(error, "code");
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(*value);
}

/// The seconds before a failed message may be sent again: a number of at least 0; anything else
/// reads as no wait. A wait beyond a year is a year, so that what shows it stays in range.
double retryAfterOf(const Json *state)
{
    constexpr double yearInSeconds = 365.0 * 24 * 3600;
    const Json *member = memberAt(state, "retry_after");
    if (!member || !member->is_number())
        return 0;
    const double seconds = member->get<double>();
    return seconds > 0 ? std::min(seconds, yearInSeconds) : 0;
}

} // namespace

void readSendingError(const Json *error, SendingState &state)
{
    state.errorCode = errorCodeAt(error);
    state.errorMessage = stringAt(error, "message");
    const TdlibException read = tdlibExceptionFrom(state.errorCode, state.errorMessage);
    state.rejection = read.rejection();
    state.rejectionSeconds = read.retryAfterSeconds();
}

SendingState decodeSendingState(const Json *state)
{
    const std::string type = stringAt(state, "@type");
    if (type != "messageSendingStatePending" && type != "messageSendingStateFailed")
        return {};
    SendingState failed;
    failed.kind = type == "messageSendingStatePending" ? SendingState::Kind::Pending : SendingState::Kind::Failed;
    if (failed.kind == SendingState::Kind::Pending)
        return failed;
    readSendingError(objectAt(state, "error"), failed);
    failed.canRetry = boolAt(state, "can_retry");
    failed.needAnotherSender = boolAt(state, "need_another_sender");
    failed.needAnotherReplyQuote = boolAt(state, "need_another_reply_quote");
    failed.needDropReply = boolAt(state, "need_drop_reply");
    failed.requiredPaidStarCount =
        std::max<std::int64_t>(0, int64MemberAt(state, "required_paid_message_star_count").value_or(0));
    failed.retryAfterSeconds = retryAfterOf(state);
    return failed;
}

} // namespace corvelle
