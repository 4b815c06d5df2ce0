// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_errors.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

TEST(TdlibErrors, TheRefusalsOfASendAreToldApartAsTdlibWordsThem)
{
    struct Case {
        std::int64_t code;
        const char *message;
        TelegramRejection rejection;
        std::int64_t seconds = 0;
    };
    const Case cases[] = {
        // Telegram's names, which TDLib 1.8.67 passes on unchanged.
        {400, "USER_IS_BLOCKED", TelegramRejection::UserBlocked},
        {403, "USER_IS_BLOCKED", TelegramRejection::UserBlocked},
        {400, "YOU_BLOCKED_USER", TelegramRejection::UserBlocked},
        {403, "CHAT_WRITE_FORBIDDEN", TelegramRejection::WriteForbidden},
        {400, "CHAT_RESTRICTED", TelegramRejection::WriteForbidden},
        {400, "USER_BANNED_IN_CHANNEL", TelegramRejection::WriteForbidden},
        {403, "CHAT_SEND_PLAIN_FORBIDDEN", TelegramRejection::WriteForbidden},
        {400, "MESSAGE_TOO_LONG", TelegramRejection::MessageTooLong},
        {403, "PREMIUM_ACCOUNT_REQUIRED", TelegramRejection::PremiumRequired},
        {403, "PRIVACY_PREMIUM_REQUIRED", TelegramRejection::PremiumRequired},
        {420, "SLOWMODE_WAIT_30", TelegramRejection::SlowMode, 30},
        {420, "FLOOD_WAIT_90", TelegramRejection::FloodWait, 90},
        // TDLib's own words, for what it refuses before sending or says its own way.
        {400, "Have no write access to the chat", TelegramRejection::WriteForbidden},
        {400, "Not enough rights to send text messages to the chat", TelegramRejection::WriteForbidden},
        {400, "Message is too long", TelegramRejection::MessageTooLong},
        {400, "The method is available only to Telegram Premium users", TelegramRejection::PremiumRequired},
        {429, "Too Many Requests: retry after 7", TelegramRejection::FloodWait, 7},
        {406, "USER_IS_BLOCKED", TelegramRejection::NotToBeShown},
        // What is not quite one of them is any other refusal, with TDLib's words kept.
        {400, "SLOWMODE_WAIT_", TelegramRejection::Other},
        {400, "SLOWMODE_WAIT_3x", TelegramRejection::Other},
        {400, "SLOWMODE_WAIT_1234567890123", TelegramRejection::Other},
        {400, "user_is_blocked", TelegramRejection::Other},
        {400, "USER_IS_BLOCKED ", TelegramRejection::Other},
        {400, "", TelegramRejection::Other},
        {500, "Network is unreachable", TelegramRejection::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.code << " " << c.message);
        const TdlibException read = tdlibExceptionFrom(c.code, c.message);
        EXPECT_EQ(read.rejection(), c.rejection);
        EXPECT_EQ(read.retryAfterSeconds(), c.seconds);
        EXPECT_EQ(read.message(), c.message);
        EXPECT_EQ(read.code(), c.code);
    }
}

} // namespace
} // namespace corvelle::testing
