// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_geometry.h"

#include "core/ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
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

TEST(WindowGeometry, RestoresWhatWasSavedOrGivesTheFirstSize)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath("window.ini"), QSettings::IniFormat);
    const QSize first = firstWindowSize(QGuiApplication::primaryScreen()->availableGeometry());

    QWidget fresh;
    restoreWindowGeometry(fresh, settings);
    EXPECT_EQ(fresh.size(), first) << "nothing saved yet";

    QWidget window;
    window.setGeometry(QRect(40, 60, 520, 400));
    saveWindowGeometry(window, settings);
    QWidget next;
    restoreWindowGeometry(next, settings);
    EXPECT_EQ(next.geometry(), QRect(40, 60, 520, 400));

    settings.setValue(QStringLiteral("window/geometry"), QRect(90000, 90000, 520, 700));
    QWidget offScreen;
    restoreWindowGeometry(offScreen, settings);
    EXPECT_EQ(offScreen.size(), first);

    settings.setValue(QStringLiteral("window/geometry"), QStringLiteral("not a rectangle"));
    QWidget garbled;
    restoreWindowGeometry(garbled, settings);
    EXPECT_EQ(garbled.size(), first);
}

TEST(WindowGeometry, AMaximizedWindowComesBackMaximizedOverItsNormalPlace)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath("window.ini"), QSettings::IniFormat);
    QWidget window;
    window.setGeometry(QRect(40, 60, 520, 400));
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
    EXPECT_EQ(next.normalGeometry().size(), QSize(520, 400));
}

TEST(WindowGeometry, TheFirstSizeFitsTheScreenWithItsFrame)
{
    struct Case {
        const char *what;
        QRect available; // logical pixels
        QSize expected;
    };
    const Case cases[] = {
        {"a large screen: the default", QRect(0, 0, 1920, 1080), kDefaultWindowSize},
        // 1024 × 768 at a scale of 2 is 512 × 384 logical pixels; 900 pixels high at 2 is 450.
        {"1024 × 768 at a scale of 2", QRect(0, 0, 512, 384), QSize(480, 348)},
        {"900 high at a scale of 2, under a panel", QRect(0, 16, 800, 434), QSize(480, 398)},
        {"narrower than the default", QRect(0, 0, 400, 300), QSize(392, 264)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QSize size = firstWindowSize(c.available);
        EXPECT_EQ(size, c.expected);
        EXPECT_TRUE(c.available.contains(
            QRect(c.available.topLeft() + QPoint(kAssumedWindowFrame.left(), kAssumedWindowFrame.top()), size)
                .marginsAdded(kAssumedWindowFrame)));
    }
}

TEST(WindowGeometry, ASavedPlaceTooLargeForItsScreenNowIsShrunkToFit)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath("window.ini"), QSettings::IniFormat);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    settings.setValue(QStringLiteral("window/geometry"),
                      QRect(available.topLeft() + QPoint(10, 40), available.size() * 2));
    QWidget window;
    restoreWindowGeometry(window, settings);
    EXPECT_EQ(window.pos(), available.topLeft() + QPoint(10, 40)) << "where it was";
    EXPECT_LE(window.width(), available.width() - kAssumedWindowFrame.left() - kAssumedWindowFrame.right());
    EXPECT_LE(window.height(), available.height() - kAssumedWindowFrame.top() - kAssumedWindowFrame.bottom());
}

// Also run at a scale of 2 (readable_layout_scale_2), where the default size is larger than the
// offscreen screen.
TEST(WindowGeometryReadableLayout, TheFirstWindowFitsTheScreenAtAnyScale)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath("window.ini"), QSettings::IniFormat);
    QWidget window;
    restoreWindowGeometry(window, settings);
    const QRect available = window.screen()->availableGeometry();
    EXPECT_LE(window.width() + kAssumedWindowFrame.left() + kAssumedWindowFrame.right(), available.width());
    EXPECT_LE(window.height() + kAssumedWindowFrame.top() + kAssumedWindowFrame.bottom(), available.height());
}

} // namespace
} // namespace corvelle
