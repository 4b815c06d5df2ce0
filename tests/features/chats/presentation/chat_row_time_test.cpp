// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_row_time.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {
// Its own names: the suite compiles in batches with other tests.
namespace chat_row_time {

const QTimeZone kBerlin("Europe/Berlin");

QDateTime inBerlin(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), kBerlin);
}

QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

TEST(ChatRowTime, TodayShowsTheTimeThisWeekTheWeekdayAndEarlierTheDate)
{
    ASSERT_TRUE(kBerlin.isValid());
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // Half past midnight on Wednesday, 10 April 2024, in Berlin (UTC+2 in summer time).
    const QDateTime now = inBerlin(2024, 4, 10, 0, 30);
    struct Case {
        const char *what;
        QDateTime sent;
        QLocale locale;
        QString expected;
    };
    const Case cases[] = {
        {"today, after midnight", inBerlin(2024, 4, 10, 0, 5), german, QStringLiteral("00:05")},
        {"today, in English", inBerlin(2024, 4, 10, 0, 5), british, QStringLiteral("00:05")},
        {"today, in the C locale, whose short time has seconds", inBerlin(2024, 4, 10, 0, 5, 42), QLocale::c(),
         QStringLiteral("00:05")},
        {"a minute before midnight: yesterday", inBerlin(2024, 4, 9, 23, 59), german, QStringLiteral("Di.")},
        {"yesterday, in English", inBerlin(2024, 4, 9, 23, 59), british, QStringLiteral("Tue")},
        // The days are Berlin's, whatever zone the time comes in.
        {"22:10 UTC is 00:10 in Berlin: today", utc(2024, 4, 9, 22, 10), german, QStringLiteral("00:10")},
        {"21:59 UTC is 23:59 in Berlin: yesterday", utc(2024, 4, 9, 21, 59), german, QStringLiteral("Di.")},
        {"six days before today", inBerlin(2024, 4, 4, 0, 0), german, QStringLiteral("Do.")},
        {"seven days before today", inBerlin(2024, 4, 3, 23, 59), german, QStringLiteral("03.04.24")},
        {"seven days before today, in English", inBerlin(2024, 4, 3, 23, 59), british, QStringLiteral("03/04/2024")},
        {"last year", inBerlin(2023, 12, 24, 18, 0), german, QStringLiteral("24.12.23")},
        // A clock ahead of the server's makes a message sent just now a little in the future.
        {"minutes after now", inBerlin(2024, 4, 10, 0, 32), german, QStringLiteral("00:32")},
        {"days after now", inBerlin(2024, 4, 12, 8, 15), german, QStringLiteral("08:15")},
        {"no date", QDateTime(), german, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chatRowTimeText(c.sent, now, c.locale), c.expected);
    }
}

TEST(ChatRowTime, CountsCalendarDaysAcrossTheChangeToSummerTime)
{
    // Clocks in Berlin went from 02:00 to 03:00 on Sunday, 31 March 2024: from 00:10 on Sunday
    // to 00:05 on Monday is 22 hours and 55 minutes, and yet the day before.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(chatRowTimeText(inBerlin(2024, 3, 31, 0, 10), inBerlin(2024, 4, 1, 0, 5), german), QStringLiteral("So."));
    // Saturday, 6 April: the Sunday of the change is the sixth day before, the Saturday
    // before it the seventh.
    const QDateTime saturday = inBerlin(2024, 4, 6, 23, 30);
    EXPECT_EQ(chatRowTimeText(inBerlin(2024, 3, 31, 0, 30), saturday, german), QStringLiteral("So."));
    EXPECT_EQ(chatRowTimeText(inBerlin(2024, 3, 30, 23, 59), saturday, german), QStringLiteral("30.03.24"));
}

} // namespace chat_row_time
} // namespace
} // namespace corvelle::testing
