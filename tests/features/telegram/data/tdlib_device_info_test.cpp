// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_device_info.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

TEST(DeviceModel, TheProductNameUnlessAPlaceholderThenTheHostNameThenDesktop)
{
    struct Case {
        std::optional<QString> product;
        QString host;
        std::string expected;
    };
    const Case cases[] = {
        {QStringLiteral("ThinkPad X1 Carbon Gen 9\n"), QStringLiteral("ann-laptop"), "ThinkPad X1 Carbon Gen 9"},
        {QStringLiteral("  Precision   5570 \n"), QStringLiteral("ann-laptop"), "Precision 5570"},
        {QStringLiteral("To be filled by O.E.M.\n"), QStringLiteral("ann-laptop"), "ann-laptop"},
        {QStringLiteral("TO BE FILLED BY O.E.M."), QStringLiteral("ann-laptop"), "ann-laptop"},
        {QStringLiteral("System Product Name\n"), QStringLiteral("ann-pc"), "ann-pc"},
        {QStringLiteral("Default string\n"), QStringLiteral("ann-pc"), "ann-pc"},
        {QStringLiteral("\n"), QStringLiteral("ann-pc"), "ann-pc"},
        {std::nullopt, QStringLiteral(" ann-pc "), "ann-pc"},
        {std::nullopt, QString(), "Desktop"},
        {QStringLiteral("Default string"), QStringLiteral("localhost"), "Desktop"},
        {std::nullopt, QStringLiteral("  "), "Desktop"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deviceModelFrom(c.product, c.host), c.expected)
            << c.product.value_or(QStringLiteral("(none)")).toStdString() << " / " << c.host.toStdString();
}

TEST(DeviceModel, TheProductNameIsReadFromItsFileAndAMissingFileIsNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("product_name"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XPS 13 9310\n");
    file.close();
    EXPECT_EQ(readDmiProductName(path), QStringLiteral("XPS 13 9310\n"));
    EXPECT_EQ(readDmiProductName(dir.filePath(QStringLiteral("absent"))), std::nullopt);
    EXPECT_EQ(readDmiProductName(dir.path()), std::nullopt) << "a folder is no product name";
}

TEST(SystemLanguageCode, TheLocalesLanguageOrEnglish)
{
    const std::pair<QLocale, std::string> cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "de"},
        {QLocale(QLocale::German, QLocale::Switzerland), "de"},
        {QLocale(QStringLiteral("pt_BR")), "pt"},
        {QLocale(QLocale::Ukrainian), "uk"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "en"},
        {QLocale(QLocale::Filipino), "fil"}, // no two-letter code
        {QLocale::c(), "en"},
        {QLocale(QStringLiteral("C")), "en"},
    };
    for (const auto &[locale, code] : cases)
        EXPECT_EQ(systemLanguageCodeOf(locale), code) << locale.name().toStdString();
}

} // namespace
} // namespace corvelle
