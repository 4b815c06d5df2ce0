// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_row_time.h"

#include <QRegularExpression>

#include <QTimeZone>

namespace corvelle {

namespace {

/// The locale's short time format without its seconds, which some locales' short format keeps
/// (the C locale's is "HH:mm:ss"): a row's time says the minute.
QString withoutSeconds(QString format)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    return format.remove(seconds).trimmed();
}

} // namespace

namespace {

/// How many days before today a message may be and still show its weekday: the six days before
/// today, as the seventh would share today's weekday.
constexpr qint64 kWeekdayDays = 6;

/// `sent` as a wall-clock time of `now`'s zone, whose calendar days the row counts in.
QDateTime inZoneOf(const QDateTime &sent, const QDateTime &now)
{
    if (now.timeSpec() == Qt::LocalTime)
        return sent.toLocalTime();
    return sent.toTimeZone(now.timeZone());
}

} // namespace

QString chatRowTimeText(const QDateTime &sent, const QDateTime &now, const QLocale &locale)
{
    if (!sent.isValid())
        return {};
    const QDateTime local = inZoneOf(sent, now);
    const qint64 daysAgo = local.date().daysTo(now.date());
    if (daysAgo <= 0)
        return locale.toString(local.time(), withoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
    if (daysAgo <= kWeekdayDays)
        return locale.dayName(local.date().dayOfWeek(), QLocale::ShortFormat);
    return locale.toString(local.date(), QLocale::ShortFormat);
}

} // namespace corvelle
