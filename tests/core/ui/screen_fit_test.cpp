// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/screen_fit.h"

#include <gtest/gtest.h>

namespace corvelle {
namespace {

TEST(ScreenFit, AWindowAndItsTitleBarLieInsideTheAvailableArea)
{
    const QMargins frame(4, 30, 4, 4);
    // A 1024 × 768 screen at a scale of 2, less a 24-pixel panel at its top (logical pixels).
    const QRect small(0, 12, 512, 372);
    const QRect wide(0, 0, 1920, 1080);
    struct Case {
        const char *what;
        QSize wanted;
        QPoint centre;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"fits: centred where asked", {400, 300}, {960, 540}, wide, {761, 404, 400, 300}},
        {"near the bottom: moved up", {400, 300}, {960, 1000}, wide, {761, 776, 400, 300}},
        {"above the top: moved down", {400, 300}, {960, 0}, wide, {761, 30, 400, 300}},
        {"taller than the screen: shrunk", {480, 800}, {256, 198}, small, {17, 42, 480, 338}},
        {"wider and taller: shrunk both ways", {960, 1600}, {256, 198}, small, {4, 42, 504, 338}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = placeWithin(sizeWithin(c.wanted, c.available, frame), c.centre, c.available, frame);
        EXPECT_EQ(placed, c.expected) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                      << placed.height();
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(frame)));
    }
}

TEST(ScreenFit, AWindowThatCannotShrinkKeepsItsTitleBarOnTheScreen)
{
    const QMargins frame(0, 30, 0, 0);
    const QRect available(0, 0, 512, 384);
    const QRect placed = placeWithin(QSize(600, 500), QPoint(256, 192), available, frame);
    EXPECT_EQ(placed.topLeft(), QPoint(0, 30));
    EXPECT_EQ(sizeWithin(QSize(600, 500), QRect(0, 0, 10, 10), frame), QSize(10, 1)) << "never below a pixel";
}

} // namespace
} // namespace corvelle
