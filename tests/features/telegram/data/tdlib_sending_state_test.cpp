// SPDX-License-Identifier: GPL-3.0-or-later
// A message's sending state as TDLib 1.8.67 writes it (messageSendingStatePending,
// messageSendingStateFailed), and the failure update that carries the error beside it.
#include "features/telegram/data/tdlib_session_decode.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

Json outgoingWithState(Json sendingState)
{
    Json message = {{"@type", "message"},
                    {"id", 7},
                    {"chat_id", 1},
                    {"is_outgoing", true},
                    {"content", {{"@type", "messageText"}, {"text", {{"@type", "formattedText"}, {"text", "Hi"}}}}}};
    if (!sendingState.is_null())
        message["sending_state"] = std::move(sendingState);
    return message;
}

SendingState failedState(int code, std::string message, bool canRetry, TelegramRejection rejection,
                         std::int64_t rejectionSeconds = 0)
{
    return {SendingState::Kind::Failed, code, std::move(message), canRetry, rejection, rejectionSeconds};
}

TEST(TdlibSendingState, EveryFieldOfAFailedStateIsReadAndWhatIsMalformedReadsAsNothing)
{
    const Json blocked = {{"@type", "error"}, {"code", 400}, {"message", "USER_IS_BLOCKED"}};
    SendingState everything = failedState(400, "USER_IS_BLOCKED", false, TelegramRejection::UserBlocked);
    everything.needAnotherSender = true;
    everything.needAnotherReplyQuote = true;
    everything.needDropReply = true;
    everything.requiredPaidStarCount = 25;
    SendingState slowMode = failedState(429, "SLOWMODE_WAIT_30", true, TelegramRejection::SlowMode, 30);
    slowMode.retryAfterSeconds = 29.5;
    SendingState longWait = failedState(0, "", true, TelegramRejection::Other);
    longWait.retryAfterSeconds = 365.0 * 24 * 3600;
    struct Case {
        const char *what;
        Json state;
        SendingState read;
    };
    const std::vector<Case> cases = {
        {"every field",
         {{"@type", "messageSendingStateFailed"},
          {"error", blocked},
          {"can_retry", false},
          {"need_another_sender", true},
          {"need_another_reply_quote", true},
          {"need_drop_reply", true},
          {"required_paid_message_star_count", 25},
          {"retry_after", 0.0}},
         everything},
        {"a slow mode's wait",
         {{"@type", "messageSendingStateFailed"},
          {"error", {{"@type", "error"}, {"code", 429}, {"message", "SLOWMODE_WAIT_30"}}},
          {"can_retry", true},
          {"retry_after", 29.5}},
         slowMode},
        {"nothing but its type",
         {{"@type", "messageSendingStateFailed"}},
         failedState(0, "", false, TelegramRejection::Other)},
        {"members of the wrong types",
         {{"@type", "messageSendingStateFailed"},
          {"error", "USER_IS_BLOCKED"},
          {"can_retry", "true"},
          {"need_another_sender", 1},
          {"required_paid_message_star_count", "many"},
          {"retry_after", "30"}},
         failedState(0, "", false, TelegramRejection::Other)},
        {"an error without its code, and numbers out of range",
         {{"@type", "messageSendingStateFailed"},
          {"error", {{"@type", "error"}, {"message", "USER_IS_BLOCKED"}}},
          {"required_paid_message_star_count", -3},
          {"retry_after", -1.5}},
         failedState(0, "USER_IS_BLOCKED", false, TelegramRejection::UserBlocked)},
        {"a wait beyond a year",
         {{"@type", "messageSendingStateFailed"}, {"can_retry", true}, {"retry_after", 1e300}},
         longWait},
        {"pending", {{"@type", "messageSendingStatePending"}, {"sending_id", 3}}, {SendingState::Kind::Pending, 0, ""}},
        {"a state of another type", {{"@type", "messageSendingStateLost"}}, {}},
        {"a state that is no object", Json::array({"messageSendingStateFailed"}), {}},
        {"no state: sent", nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto message = decodeMessage(outgoingWithState(c.state));
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->sendingState, c.read);
    }
}

TEST(TdlibSendingState, TheFailureUpdatesErrorExplainsAMessageWhoseStateLacksOne)
{
    const Json error = {{"@type", "error"}, {"code", 400}, {"message", "USER_IS_BLOCKED"}};
    struct Case {
        const char *what;
        Json state;
        Json updateError;
        SendingState read;
    };
    const std::vector<Case> cases = {
        {"the same error in both",
         {{"@type", "messageSendingStateFailed"}, {"error", error}, {"can_retry", false}},
         error,
         failedState(400, "USER_IS_BLOCKED", false, TelegramRejection::UserBlocked)},
        {"the state's own error first",
         {{"@type", "messageSendingStateFailed"},
          {"error", {{"@type", "error"}, {"code", 400}, {"message", "MESSAGE_TOO_LONG"}}}},
         error,
         failedState(400, "MESSAGE_TOO_LONG", false, TelegramRejection::MessageTooLong)},
        {"a state without its error",
         {{"@type", "messageSendingStateFailed"}, {"can_retry", true}},
         error,
         failedState(400, "USER_IS_BLOCKED", true, TelegramRejection::UserBlocked)},
        {"no state at all", nullptr, error, failedState(400, "USER_IS_BLOCKED", false, TelegramRejection::UserBlocked)},
        {"no error anywhere", nullptr, nullptr, failedState(0, "", false, TelegramRejection::Other)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Json update = {
            {"@type", "updateMessageSendFailed"}, {"old_message_id", 6}, {"message", outgoingWithState(c.state)}};
        if (!c.updateError.is_null())
            update["error"] = c.updateError;
        const auto event = decodeSessionEvent(JsonObject(update));
        ASSERT_TRUE(event.has_value());
        const auto *sendFailed = std::get_if<session_event::MessageSendFailed>(&*event);
        ASSERT_NE(sendFailed, nullptr);
        EXPECT_EQ(sendFailed->oldMessageId, 6);
        EXPECT_EQ(sendFailed->message.sendingState, c.read);
    }
}

} // namespace
} // namespace corvelle::testing
