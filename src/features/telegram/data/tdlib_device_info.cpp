// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_device_info.h"

#include <QFile>
#include <QSysInfo>

namespace corvelle {

namespace {

/// What firmware writes where the maker left the product name unset; compared without case.
constexpr const char *kPlaceholderNames[] = {
    "To be filled by O.E.M.",
    "To be filled by OEM",
    "System Product Name",
    "System Name",
    "Product Name",
    "Default string",
    "Not Specified",
    "Not Applicable",
    "None",
    "Unknown",
    "O.E.M.",
    "OEM",
    "Type1ProductConfigId",
    "Undefined",
    "Invalid",
};

/// Host names that name no particular computer.
constexpr const char *kPlaceholderHostNames[] = {"localhost", "localhost.localdomain"};

template<std::size_t N>
bool isOneOf(const QString &name, const char *const (&placeholders)[N])
{
    for (const char *placeholder : placeholders)
        if (name.compare(QLatin1String(placeholder), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

std::optional<QString> readDmiProductName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file holds one short line; anything longer is not a product name.
    return QString::fromUtf8(file.read(256));
}

std::string deviceModelFrom(const std::optional<QString> &dmiProductName, const QString &hostName)
{
    if (dmiProductName) {
        const QString product = dmiProductName->simplified();
        if (!product.isEmpty() && !isOneOf(product, kPlaceholderNames))
            return product.toStdString();
    }
    const QString host = hostName.simplified();
    if (!host.isEmpty() && !isOneOf(host, kPlaceholderHostNames))
        return host.toStdString();
    return "Desktop";
}

std::string deviceModel()
{
    return deviceModelFrom(readDmiProductName(), QSysInfo::machineHostName());
}

std::string systemLanguageCodeOf(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return "en";
    QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
    if (code.isEmpty())
        code = QLocale::languageToCode(language);
    return code.isEmpty() ? "en" : code.toStdString();
}

std::string systemLanguageCode()
{
    return systemLanguageCodeOf(QLocale::system());
}

} // namespace corvelle
