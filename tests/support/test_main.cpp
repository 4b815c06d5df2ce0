// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <gmock/gmock.h>

// Every test runs with a QApplication and its event loop at hand, on the offscreen platform
// unless the environment names another.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName("Corvelle");
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
