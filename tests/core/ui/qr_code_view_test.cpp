// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/qr_code_view.h"

#include "support/qr_decode.h"

#include <QImage>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

using testing::decodeQrCodes;

QImage painted(QrCodeView &view, QSize size)
{
    view.resize(size);
    return view.grab().toImage();
}

TEST(QrCodeView, WhatIsPaintedDecodesToTheText)
{
    const QString texts[] = {
        QStringLiteral("tg://login?token=AQJm3GpnAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA-_"),
        QStringLiteral("x"),
        QStringLiteral("Grüße, Łódź, 東京 😀"),
    };
    for (const QString &text : texts) {
        QrCodeView view(text);
        ASSERT_TRUE(view.isEncoded()) << text.toStdString();
        const QImage image = painted(view, view.sizeHint());
        EXPECT_EQ(decodeQrCodes(image), QStringList{text}) << text.toStdString();
    }
}

TEST(QrCodeView, ModulesAreWholePixelsOfAtLeastFourOnAWhiteQuietZone)
{
    QrCodeView view(QStringLiteral("tg://login?token=abc"));
    ASSERT_EQ(view.moduleCount(), 25) << "20 bytes at level M take version 2";
    const int span = 25 + 2 * 4; // and four modules of quiet zone on each side

    // Squeezed below its minimum, a module still takes four pixels.
    painted(view, QSize(10, 10));
    EXPECT_EQ(view.modulePixels(), 4);
    // Grown, modules take every whole pixel the shorter side gives.
    const QImage large = painted(view, QSize(span * 9 + 5, span * 12));
    EXPECT_EQ(view.modulePixels(), 9);
    EXPECT_EQ(decodeQrCodes(large), QStringList{view.text()});

    // The quiet zone, four modules round the code, is white throughout; the finder pattern's
    // corner just inside it is black.
    const int module = 9;
    const QRect square(QPoint((large.width() - span * module) / 2, (large.height() - span * module) / 2),
                       QSize(span * module, span * module));
    const int zone = 4 * module;
    const QRect code = square.adjusted(zone, zone, -zone, -zone);
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (!code.contains(x, y)) {
                ASSERT_EQ(large.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
            }
    EXPECT_EQ(large.pixelColor(code.topLeft()), QColor(Qt::black));
}

TEST(QrCodeView, ANewTextRedrawsTheCode)
{
    QrCodeView view(QStringLiteral("tg://login?token=first"));
    EXPECT_EQ(decodeQrCodes(painted(view, QSize(300, 300))), QStringList{"tg://login?token=first"});
    view.setText(QStringLiteral("tg://login?token=second"));
    EXPECT_EQ(decodeQrCodes(painted(view, QSize(300, 300))), QStringList{"tg://login?token=second"});
}

TEST(QrCodeView, ATextNoCodeCanHoldShowsNothing)
{
    QrCodeView view(QString(3000, QLatin1Char('x'))); // version 40 at level M holds 2331 bytes
    EXPECT_FALSE(view.isEncoded());
    EXPECT_EQ(view.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(decodeQrCodes(painted(view, QSize(200, 200))).isEmpty());
    view.setText(QStringLiteral("fits"));
    EXPECT_TRUE(view.isEncoded());
}

} // namespace
} // namespace corvelle
