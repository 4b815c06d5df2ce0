// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_dates.h"

#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {
namespace message_dates {

std::int64_t at(const char *isoLocal, const QTimeZone &zone)
{
    QDateTime local = QDateTime::fromString(QString::fromLatin1(isoLocal), Qt::ISODate);
    local.setTimeZone(zone);
    EXPECT_TRUE(local.isValid()) << isoLocal;
    return local.toSecsSinceEpoch();
}

TEST(MessageDates, DateLineNamesTheDayAsOfNow)
{
    const QTimeZone zone(3600);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(at("2026-03-12T10:00:00", zone), zone);
    const struct {
        const char *sent;
        const char *line;
    } cases[] = {
        {"2026-03-12T00:00:00", "Today"},
        {"2026-03-12T23:59:59", "Today"},
        {"2026-03-11T23:59:59", "Yesterday"},
        {"2026-03-11T00:00:00", "Yesterday"},
        {"2026-03-10T23:59:59", "10 March"},
        {"2026-01-01T00:00:00", "1 January"},
        {"2025-12-31T23:59:59", "31 December 2025"},
        {"2026-03-13T08:00:00", "13 March"}, // a clock behind the server's
        {"2027-03-12T08:00:00", "12 March 2027"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageDateLine(at(c.sent, zone), now, zone), QString::fromUtf8(c.line)) << c.sent;
}

TEST(MessageDates, DaysAreTheZonesDays)
{
    // 23:30 UTC on the 11th is 00:30 on the 12th an hour east, and 18:30 on the 11th in New York.
    const std::int64_t sent = at("2026-03-11T23:30:00", QTimeZone::utc());
    const QDateTime now = QDateTime::fromSecsSinceEpoch(at("2026-03-12T12:00:00", QTimeZone::utc()), QTimeZone::utc());
    EXPECT_EQ(messageDateLine(sent, now, QTimeZone::utc()), "Yesterday");
    EXPECT_EQ(messageDateLine(sent, now, QTimeZone(3600)), "Today");
    EXPECT_EQ(messageDateLine(sent, now, QTimeZone("America/New_York")), "Yesterday");
    // Now itself is read in the zone: at 01:00 on the 13th in Tokyo (16:00 on the 12th UTC), the
    // 12th there is yesterday.
    const QTimeZone tokyo("Asia/Tokyo");
    const QDateTime tokyoNow = QDateTime::fromSecsSinceEpoch(at("2026-03-13T01:00:00", tokyo), QTimeZone::utc());
    EXPECT_EQ(messageDateLine(at("2026-03-12T23:00:00", tokyo), tokyoNow, tokyo), "Yesterday");

    EXPECT_EQ(messageTimeText(sent, QTimeZone::utc()), "23:30");
    EXPECT_EQ(messageTimeText(sent, QTimeZone(3600)), "00:30");
    EXPECT_EQ(messageTimeText(at("2026-03-12T09:05:59", QTimeZone::utc()), QTimeZone::utc()), "09:05");
}

TEST(MessageDates, DifferentDaysAcrossMidnightAndZones)
{
    const QTimeZone utc = QTimeZone::utc();
    const QTimeZone prague("Europe/Prague");
    const struct {
        std::int64_t first;
        std::int64_t second;
        QTimeZone zone;
        bool different;
    } cases[] = {
        {at("2026-03-11T23:59:59", utc), at("2026-03-12T00:00:00", utc), utc, true},
        {at("2026-03-12T00:00:00", utc), at("2026-03-12T23:59:59", utc), utc, false},
        // Across midnight in UTC, but 19:30 and 20:30 the same evening five hours west.
        {at("2026-03-11T23:30:00", utc), at("2026-03-12T00:30:00", utc), QTimeZone(-5 * 3600), false},
        {at("2026-03-11T23:30:00", utc), at("2026-03-12T00:30:00", utc), utc, true},
        // The day the clocks go forward has 23 hours; its first and last minutes are one day.
        {at("2026-03-29T00:01:00", prague), at("2026-03-29T23:59:00", prague), prague, false},
        {at("2026-03-28T23:59:00", prague), at("2026-03-29T00:01:00", prague), prague, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(onDifferentDays(c.first, c.second, c.zone), c.different) << c.first << " " << c.second;
}

} // namespace message_dates
} // namespace
} // namespace corvelle::testing
