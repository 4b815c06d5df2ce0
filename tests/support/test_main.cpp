// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <gmock/gmock.h>

#include <ctime>

// Every test runs with a QApplication and its event loop at hand, on the offscreen platform
// unless the environment names another, and in one time zone wherever it runs: India's, five and
// a half hours ahead of UTC all year, so that a time shown in UTC, or without its zone's half
// hour, differs from the literal time a test expects.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Corvelle");
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
