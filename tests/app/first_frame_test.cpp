// SPDX-License-Identifier: GPL-3.0-or-later
// The window's first frame: what is visible when the window is shown is what gets painted.
#include "app/app.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

TEST(FirstFrame, TheWelcomeScreenIsVisibleAsSoonAsTheWindowIs)
{
    // As main.cpp makes the window; the event loop does not run before the check, so nothing
    // queued for a later turn counts.
    ScopeHost window(std::make_unique<ServiceScope>());
    window.setChild(new App);
    window.resize(480, 800);
    window.show();

    QAbstractButton *button = nullptr;
    for (auto *candidate : window.findChildren<QAbstractButton *>())
        if (candidate->text() == QStringLiteral("Continue with Telegram"))
            button = candidate;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible()) << "the first frame would show an empty window";
}

} // namespace
} // namespace corvelle::testing
