// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_geometry.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

TEST(WindowGeometry, ASavedPlaceIsUsedOnlyWhereItsTopCanBeReached)
{
    const QList<QRect> oneScreen = {QRect(0, 0, 1280, 1024)};
    const QList<QRect> twoScreens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    struct Case {
        QRect saved;
        QList<QRect> screens;
        bool usable;
    };
    const Case cases[] = {
        {QRect(100, 100, 480, 800), oneScreen, true},
        {QRect(1240, 10, 480, 800), oneScreen, false},  // only 40 px of its top on the screen
        {QRect(1232, 10, 480, 800), oneScreen, true},   // 48 px
        {QRect(-432, 10, 480, 800), oneScreen, true},   // 48 px on the left
        {QRect(100, -20, 480, 800), oneScreen, false},  // the title bar above the screen
        {QRect(100, 1000, 480, 800), oneScreen, false}, // 24 px of it at the bottom
        {QRect(2000, 100, 480, 800), oneScreen, false}, // on a screen that is gone
        {QRect(2000, 100, 480, 800), twoScreens, true},
        {QRect(5000, 4000, 480, 800), twoScreens, false},
        {QRect(0, 0, 3000, 3000), oneScreen, true}, // larger than the screen, top reachable
        {QRect(10, 10, 100, 30), oneScreen, true},  // shorter than the strip
        {QRect(), oneScreen, false},
        {QRect(10, 10, 0, 800), oneScreen, false},
        {QRect(100, 100, 480, 800), {}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isUsableWindowGeometry(c.saved, c.screens), c.usable)
            << c.saved.x() << "," << c.saved.y() << " " << c.saved.width() << "x" << c.saved.height();
    }
}

TEST(WindowGeometry, RestoresWhatWasSavedOrGivesTheDefault)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath("window.ini"), QSettings::IniFormat);

    QWidget fresh;
    restoreWindowGeometry(fresh, settings);
    EXPECT_EQ(fresh.size(), QSize(480, 800)) << "nothing saved yet";

    QWidget window;
    window.setGeometry(QRect(40, 60, 520, 700));
    saveWindowGeometry(window, settings);
    QWidget next;
    restoreWindowGeometry(next, settings);
    EXPECT_EQ(next.geometry(), QRect(40, 60, 520, 700));

    settings.setValue(QStringLiteral("window/geometry"), QRect(90000, 90000, 520, 700));
    QWidget offScreen;
    restoreWindowGeometry(offScreen, settings);
    EXPECT_EQ(offScreen.size(), QSize(480, 800));

    settings.setValue(QStringLiteral("window/geometry"), QStringLiteral("not a rectangle"));
    QWidget garbled;
    restoreWindowGeometry(garbled, settings);
    EXPECT_EQ(garbled.size(), QSize(480, 800));
}

TEST(WindowGeometry, AMaximizedWindowComesBackMaximizedOverItsNormalPlace)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath("window.ini"), QSettings::IniFormat);
    QWidget window;
    window.setGeometry(QRect(40, 60, 520, 700));
    window.show();
    window.setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(window.isMaximized());
    saveWindowGeometry(window, settings);

    QWidget next;
    restoreWindowGeometry(next, settings);
    EXPECT_TRUE(next.windowState() & Qt::WindowMaximized);
    // Un-maximized, it goes back to where it was before.
    next.show();
    next.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(next.normalGeometry().size(), QSize(520, 700));
}

} // namespace
} // namespace corvelle
