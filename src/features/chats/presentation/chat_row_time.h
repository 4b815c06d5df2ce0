// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace corvelle {

/// The time of a chat's last message as its row shows it at the top right, as of `now`: the time
/// of day in the locale's short format when it was sent today, the weekday's short name when it
/// was sent within the six days before today, and the locale's short date before that. Days are
/// the calendar days of `now`'s time zone; a time after `now` (a clock that runs ahead of the
/// server's) counts as today. Empty for an invalid `sent`.
QString chatRowTimeText(const QDateTime &sent, const QDateTime &now, const QLocale &locale);

} // namespace corvelle
