// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <string>

namespace corvelle {

/// Where Linux tells the computer's product name.
inline constexpr const char *kDmiProductNamePath = "/sys/class/dmi/id/product_name";

/// The text of the DMI product name file at `path`, or nothing when it cannot be read.
std::optional<QString> readDmiProductName(const QString &path = QString::fromLatin1(kDmiProductNamePath));

/// The "device_model" that TDLib shows in the account's list of sessions: the computer's product
/// name when the firmware gives a real one (not a placeholder such as "To be filled by O.E.M."),
/// else the host name, else "Desktop". White space is trimmed and runs of it become one space.
std::string deviceModelFrom(const std::optional<QString> &dmiProductName, const QString &hostName);

/// deviceModelFrom this computer's DMI product name and host name.
std::string deviceModel();

/// The "system_language_code": the language of `locale` as a language tag ("de", "pt"; a
/// three-letter code for a language without a two-letter one), or "en" for the C locale or a
/// language Qt cannot name.
std::string systemLanguageCodeOf(const QLocale &locale);

/// systemLanguageCodeOf the user's locale.
std::string systemLanguageCode();

} // namespace corvelle
