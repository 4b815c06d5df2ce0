// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>

namespace corvelle {

// A conversation's dates and times, on the calendar of a given time zone: the user's, or a fixed
// one in tests. Dates are in seconds since the epoch, as messages carry them.

/// The line above the first message of a day, as of `now`: "Today", "Yesterday", or the day and
/// the month's full English name ("12 March"), with the year after it when the year is not
/// `now`'s ("12 March 2025"). The form reads the same in every locale: a day before its month,
/// the month in words, so that 3/12 and 12/3 cannot be confused. A date after `now` (a clock
/// behind the server's) that is not today reads as a date.
QString messageDateLine(std::int64_t date, const QDateTime &now, const QTimeZone &zone);

/// Whether two messages were sent on different calendar days in `zone`.
bool onDifferentDays(std::int64_t first, std::int64_t second, const QTimeZone &zone);

/// The time of day under a message: hours and minutes on the 24-hour clock, "14:02", "09:05".
QString messageTimeText(std::int64_t date, const QTimeZone &zone);

} // namespace corvelle
