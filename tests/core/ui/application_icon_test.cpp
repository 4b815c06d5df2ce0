// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/material_color.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace corvelle {
namespace {

// The application icon (data/, installed in the icon theme and rendered into the window's icon)
// names its colours as literals. It is drawn in the scheme's primary colour and white, so a new
// seed colour must come with a redrawn icon.
TEST(ApplicationIcon, IsDrawnInThePrimaryColourOfTheSchemeAndWhite)
{
    // The source folder, which CTest names (tests/CMakeLists.txt).
    const QString sourceFolder = qEnvironmentVariable("CORVELLE_TEST_SOURCE_DIR");
    ASSERT_FALSE(sourceFolder.isEmpty()) << "CORVELLE_TEST_SOURCE_DIR is not set";
    QFile svg(sourceFolder + QStringLiteral("/data/io.github.corvelle.Corvelle.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << svg.fileName().toStdString();
    const QString drawing = QString::fromUtf8(svg.readAll());

    std::set<std::string> colours;
    auto match = QRegularExpression(QStringLiteral(R"re((?:fill|stroke)="([^"]*)")re")).globalMatch(drawing);
    while (match.hasNext()) {
        const QString colour = match.next().captured(1).toLower();
        if (colour != QLatin1String("none"))
            colours.insert(colour.toStdString());
    }

    const std::string primary = toQColor(ColorScheme::appScheme().primary).name().toStdString();
    EXPECT_EQ(colours, (std::set<std::string>{primary, "#ffffff"}));
}

} // namespace
} // namespace corvelle
