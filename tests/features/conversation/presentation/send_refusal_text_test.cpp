// SPDX-License-Identifier: GPL-3.0-or-later
// TDLib's refusal of a message, read as the data side reads it, in the words shown under the
// message and in the composer.
#include "features/conversation/presentation/send_refusal_text.h"

#include "features/conversation/presentation/conversation_model.h"
#include "features/telegram/data/tdlib_errors.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

SendingState failedWith(std::int64_t code, const std::string &message, bool canRetry = false)
{
    const TdlibException read = tdlibExceptionFrom(code, message);
    SendingState state{SendingState::Kind::Failed, int(code), message, canRetry, read.rejection(),
                       read.retryAfterSeconds()};
    return state;
}

TEST(SendRefusalText, EachRefusalHasItsWordsAndAnyOtherKeepsTdlibs)
{
    struct Case {
        std::int64_t code;
        const char *message;
        const char *underTheMessage;
        const char *inTheComposer;
    };
    const Case cases[] = {
        {400, "USER_IS_BLOCKED", "Not sent: this user has blocked you, or you have blocked them.",
         "This user has blocked you, or you have blocked them."},
        {420, "SLOWMODE_WAIT_30", "Not sent: slow mode is on in this chat.",
         "Slow mode is on in this chat. Try again in 30 seconds."},
        {400, "Message is too long", "Not sent: the message is too long.", "The message is too long."},
        {400, "CHAT_RESTRICTED", "Not sent: you can't send messages in this chat.",
         "You can't send messages in this chat."},
        {400, "USER_BANNED_IN_CHANNEL", "Not sent: you can't send messages in this chat.",
         "You can't send messages in this chat."},
        {429, "Too Many Requests: retry after 7", "Not sent: too many messages in a short time.",
         "Too many messages. Try again in 7 seconds."},
        {403, "PRIVACY_PREMIUM_REQUIRED", "Not sent: this needs Telegram Premium.", "This needs Telegram Premium."},
        {400, "Chat not found", "Not sent: Chat not found", "The message could not be sent: Chat not found"},
        {400, "", "Not sent.", "The message could not be sent: "},
        {406, "USER_IS_BLOCKED", "Not sent.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(failedMessageText(failedWith(c.code, c.message), {}, QTimeZone::utc()),
                  QString::fromUtf8(c.underTheMessage));
        EXPECT_EQ(ConversationModel::sendProblemText(std::make_exception_ptr(tdlibExceptionFrom(c.code, c.message))),
                  QString::fromUtf8(c.inTheComposer));
    }
}

TEST(SendRefusalText, SaysWhenAMessageCanBeSentAgainOnlyWhenAResendCanWork)
{
    const QDateTime allowedAt(QDate(2024, 5, 1), QTime(12, 0, 30), QTimeZone::utc());
    SendingState wait = failedWith(429, "Too Many Requests: retry after 30", true);
    EXPECT_EQ(failedMessageText(wait, allowedAt, QTimeZone(2 * 3600)),
              QStringLiteral("Not sent: too many messages in a short time. Can be sent again at 14:00:30."));
    EXPECT_EQ(failedMessageText(wait, {}, QTimeZone::utc()),
              QStringLiteral("Not sent: too many messages in a short time."));
    wait.canRetry = false;
    EXPECT_EQ(failedMessageText(wait, allowedAt, QTimeZone::utc()),
              QStringLiteral("Not sent: too many messages in a short time."));
    SendingState paid = failedWith(400, "ALLOW_PAYMENT_REQUIRED_1", true);
    paid.requiredPaidStarCount = 1;
    EXPECT_EQ(failedMessageText(paid, allowedAt, QTimeZone::utc()),
              QStringLiteral("Not sent: each message to this chat costs 1 Star."));
    EXPECT_EQ(failedMessageText(SendingState{SendingState::Kind::Pending, 0, ""}, {}, QTimeZone::utc()), QString());
}

} // namespace
} // namespace corvelle::testing
