// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_dates.h"

#include <QCoreApplication>
#include <QLocale>

namespace corvelle {

namespace {

QDate dayOf(std::int64_t date, const QTimeZone &zone)
{
    return QDateTime::fromSecsSinceEpoch(date, zone).date();
}

} // namespace

QString messageDateLine(std::int64_t date, const QDateTime &now, const QTimeZone &zone)
{
    const QDate day = dayOf(date, zone);
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QCoreApplication::translate("MessageDates", "Today");
    if (day == today.addDays(-1))
        return QCoreApplication::translate("MessageDates", "Yesterday");
    // The C locale's month names are English's, whatever the user's locale is.
    const QLocale english = QLocale::c();
    const QString format = day.year() == today.year() ? QStringLiteral("d MMMM") : QStringLiteral("d MMMM yyyy");
    return english.toString(day, format);
}

bool onDifferentDays(std::int64_t first, std::int64_t second, const QTimeZone &zone)
{
    return dayOf(first, zone) != dayOf(second, zone);
}

QString messageTimeText(std::int64_t date, const QTimeZone &zone)
{
    return QDateTime::fromSecsSinceEpoch(date, zone).time().toString(QStringLiteral("HH:mm"));
}

} // namespace corvelle
