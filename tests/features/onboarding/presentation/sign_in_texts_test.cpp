// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/onboarding/presentation/sign_in_texts.h"

#include "core/error/errors.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "features/telegram/data/tdlib_errors.h"

#include <gtest/gtest.h>

namespace corvelle {
namespace {

// Pins the exact English wording the sign-in texts give for errors, the resend countdown,
// durations and the way a code was sent. Each test runs a table of inputs through one function and
// compares whole strings, so a change of wording must be made here too. The checks use EXPECT_EQ
// and print the input or the expected text, so one failing row is named and the later rows still
// run. The tests share no state and can run in any order.
TEST(SignInErrorText, SaysWhyInPlainWords)
{
    struct Case {
        int code;
        const char *message;
        // No value means there is nothing to show, which differs from an empty string: an empty
        // 400 message comes back as empty text.
        std::optional<QString> expected;
    };
    // Messages match whole and in exact case, so the lower-case phone_code_invalid passes through
    // unchanged. Waits are seconds divided by 60, rounded up: 61 gives 2, and 0 is raised to 1.
    // The wait of 999999999999 seconds does not fit in 32 bits, so it guards against overflow. The
    // 406 row reuses a message that has a text under 400, which proves that the code is decided
    // before the message.
    const Case cases[] = {
        {400, "PHONE_NUMBER_INVALID",
         "That phone number is not valid. Include the country code, e.g. +44 20 7946 0000."},
        {400, "PHONE_CODE_INVALID", "That code is not right. Check it and try again."},
        {400, "PHONE_CODE_EXPIRED", "That code has expired. Ask for a new one."},
        {400, "PASSWORD_HASH_INVALID", "That password is not right."},
        {400, "PHONE_NUMBER_BANNED", "This phone number is banned from Telegram."},
        {400, "EMAIL_INVALID", "That email address is not valid."},
        {400, "EMAIL_CODE_INVALID", "That code is not right. Check it and try again."},
        {400, "FIRSTNAME_INVALID", "That first name is not valid. Use 1 to 64 characters."},
        {400, "PHONE_NUMBER_FLOOD", "This number has asked for too many codes. Try again later."},
        {400, "PHONE_CODE_EMPTY", "Enter the code."},
        {400, "PHONE_PASSWORD_FLOOD", "Too many attempts. Try again later."},
        {400, "EMAIL_NOT_ALLOWED", "That email address cannot be used to sign in. Try another one."},
        {400, "EMAIL_VERIFY_EXPIRED", "That code has expired. Ask for a new one."},
        {400, "CODE_INVALID", "That code is not right. Check it and try again."},
        {400, "LASTNAME_INVALID", "That last name is not valid. Use at most 64 characters."},
        // Flood waits, in TDLib's two forms: minutes rounded up, at least one.
        {429, "Too Many Requests: retry after 1", "Too many attempts. Try again in 1 minute."},
        {429, "Too Many Requests: retry after 60", "Too many attempts. Try again in 1 minute."},
        {429, "Too Many Requests: retry after 61", "Too many attempts. Try again in 2 minutes."},
        {420, "FLOOD_WAIT_3600", "Too many attempts. Try again in 60 minutes."},
        {420, "FLOOD_WAIT_0", "Too many attempts. Try again in 1 minute."},
        {429, "Too Many Requests: retry after 999999999999", "Too many attempts. Try again in 16666666667 minutes."},
        // Not quite those forms: TDLib's own words.
        {420, "FLOOD_WAIT_", "FLOOD_WAIT_"},
        {420, "FLOOD_WAIT_-5", "FLOOD_WAIT_-5"},
        {429, "Too Many Requests: retry after 5 seconds", "Too Many Requests: retry after 5 seconds"},
        {400, "phone_code_invalid", "phone_code_invalid"},
        {400, "Invalid phone number", "Invalid phone number"},
        {500, "Request aborted", "Request aborted"},
        {400, "", ""},
        // TDLib says that a 406 must not be shown.
        {406, "PHONE_CODE_INVALID", std::nullopt},
    };
    // make_exception_ptr wraps the exception without the test having to throw and catch it.
    for (const auto &c : cases)
        EXPECT_EQ(signInErrorText(std::make_exception_ptr(tdlibExceptionFrom(c.code, c.message))), c.expected)
            << c.message;

    EXPECT_EQ(signInErrorText(std::make_exception_ptr(TimeoutException("no answer"))), std::nullopt)
        << "an unanswered request tells nothing; the updates will";
    // Other exceptions fall back to their own description; the test passes only "not started", so
    // the "Bad state: " prefix is added on the way.
    EXPECT_EQ(signInErrorText(std::make_exception_ptr(StateError("not started"))), "Bad state: not started");
}

TEST(ResendCodeLabel, CountsDownInMinutesAndSeconds)
{
    // Seconds are padded to two digits and minutes are not: 65 is 1 minute and 5 seconds, hence
    // 1:05. At zero or below the countdown is dropped, so a late tick such as -3 shows no negative
    // time.
    const std::pair<int, const char *> cases[] = {
        {42, "Send the code another way in 0:42"}, {65, "Send the code another way in 1:05"},
        {1, "Send the code another way in 0:01"},  {600, "Send the code another way in 10:00"},
        {0, "Send the code another way"},          {-3, "Send the code another way"},
    };
    for (const auto &[secondsLeft, label] : cases)
        EXPECT_EQ(resendCodeLabel(secondsLeft), label) << secondsLeft;
}

TEST(DurationText, NamesTheTwoLargestUnits)
{
    // Durations round down, unlike the flood waits: 150 seconds is "2 minutes". A zero second unit
    // is left out, and smaller units are cut: 90061 is 1 day, 1 hour, 1 minute and 1 second, but
    // only the first two appear. Days are the largest unit, so 604800 stays "7 days".
    const std::pair<int, const char *> cases[] = {
        {0, "less than a minute"}, {59, "less than a minute"},  {60, "1 minute"},           {150, "2 minutes"},
        {3600, "1 hour"},          {3900, "1 hour 5 minutes"},  {7260, "2 hours 1 minute"}, {86400, "1 day"},
        {604800, "7 days"},        {601200, "6 days 23 hours"}, {90061, "1 day 1 hour"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(durationText(seconds), text) << seconds;
}

TEST(CodeDeliveryText, SaysWhereTheCodeWentForEachWay)
{
    const std::string phone = "+44 20 7946 0000";
    struct Case {
        // The third value depends on the delivery: the start of the word, phrase or calling
        // number, or the address to open. The fourth is the number of digits to enter. Rows may
        // leave out both.
        LoginCodeInfo info;
        const char *expected;
    };
    // Missing details need their own wording: a word without its first letter ends in "Enter it
    // here.", and an empty phone becomes "your phone". An unknown delivery gives empty text.
    const Case cases[] = {
        {{phone, CodeDelivery::TelegramMessage}, "We sent the code to the Telegram app on your other device."},
        {{phone, CodeDelivery::Sms}, "We sent the code by SMS to +44 20 7946 0000."},
        {{phone, CodeDelivery::FirebaseAndroid}, "We sent the code by SMS to +44 20 7946 0000."},
        {{phone, CodeDelivery::FirebaseIos}, "We sent the code by SMS to +44 20 7946 0000."},
        {{phone, CodeDelivery::SmsWord, "a"}, "We sent a word by SMS to +44 20 7946 0000. It begins with “a”."},
        {{phone, CodeDelivery::SmsWord}, "We sent a word by SMS to +44 20 7946 0000. Enter it here."},
        {{phone, CodeDelivery::SmsPhrase, "blue"},
         "We sent a phrase by SMS to +44 20 7946 0000. It begins with “blue”."},
        {{phone, CodeDelivery::Call}, "We are calling +44 20 7946 0000 to tell you the code."},
        {{phone, CodeDelivery::FlashCall, "+7***"},
         "We are calling +44 20 7946 0000. The number that calls is the code."},
        {{phone, CodeDelivery::MissedCall, "+7 900", 4},
         "We are calling +44 20 7946 0000 from a number that begins with +7 900. Enter the last 4 digits of that "
         "number."},
        {{phone, CodeDelivery::Fragment, "https://fragment.com/login"},
         "We sent the code to Fragment: open https://fragment.com/login to see it."},
        {{"", CodeDelivery::Sms}, "We sent the code by SMS to your phone."},
        {{phone, CodeDelivery::Unknown}, ""},
    };
    // The expected texts contain curly quotes, so their bytes are decoded explicitly as UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(codeDeliveryText(c.info), QString::fromUtf8(c.expected)) << c.expected;
}

} // namespace
} // namespace corvelle
