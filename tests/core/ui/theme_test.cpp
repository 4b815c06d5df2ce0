// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/theme.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

/// How many pixels of a label showing `text` in `font`, dark on white, are of a strong colour
/// (not grey).
int colouredPixels(const QString &text, const QFont &font)
{
    QLabel label(text);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.resize(label.sizeHint());
    QImage image(label.size(), QImage::Format_RGB32);
    label.render(&image);
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coloured += QColor(image.pixel(x, y)).hsvSaturation() > 100 ? 1 : 0;
    return coloured;
}

TEST(Theme, EmojiInTheProgramsFontsArePaintedInColour)
{
    if (!QFontDatabase::families().contains(QString::fromLatin1(kEmojiFamily)))
        GTEST_SKIP() << kEmojiFamily << " is not installed here: scripts/setup installs fonts-noto-color-emoji";
    for (const TypeRole role : {TypeRole::BodyMedium, TypeRole::TitleLarge}) {
        SCOPED_TRACE(static_cast<int>(role));
        const QFont font = typeStyle(role);
        EXPECT_TRUE(font.families().contains(QString::fromLatin1(kEmojiFamily)));
        EXPECT_NE(QFontInfo(font).family(), QString::fromLatin1(kEmojiFamily)) << "the text's own family comes first";
        EXPECT_EQ(colouredPixels(QStringLiteral("Climbing club"), font), 0) << "plain text is no colour";
        EXPECT_GT(colouredPixels(QString::fromUtf8("Climbing club \xF0\x9F\xA7\x97 \xF0\x9F\x8E\x89"), font), 30)
            << "the emoji are painted in colour, not as empty boxes";
    }
}

} // namespace
} // namespace corvelle
