// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/theme.h"

#include "core/ui/material_color.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>

#include <algorithm>
#include <vector>

namespace corvelle {
namespace {

struct TypeScaleEntry {
    int pixelSize;
    int lineHeight;
    QFont::Weight weight;
    qreal tracking; ///< letter spacing in pixels
};

// Material 3's type scale (sizes in dp taken as pixels).
TypeScaleEntry typeScale(TypeRole role)
{
    switch (role) {
    case TypeRole::HeadlineMedium:
        return {28, 36, QFont::Normal, 0.0};
    case TypeRole::TitleLarge:
        return {22, 28, QFont::Normal, 0.0};
    case TypeRole::TitleMedium:
        return {16, 24, QFont::Medium, 0.15};
    case TypeRole::BodyLarge:
        return {16, 24, QFont::Normal, 0.5};
    case TypeRole::BodyMedium:
        return {14, 20, QFont::Normal, 0.25};
    case TypeRole::BodySmall:
        return {12, 16, QFont::Normal, 0.4};
    case TypeRole::LabelLarge:
        return {14, 20, QFont::Medium, 0.1};
    case TypeRole::LabelSmall:
        return {11, 16, QFont::Medium, 0.5};
    }
    Q_UNREACHABLE();
}

// Qt's default font where the desktop names none (QGenericUnixTheme, the offscreen platform):
// 9 points, 12 pixels at 96 dpi. A desktop font of this size leaves Material's sizes as they are.
constexpr qreal kQtDefaultFontPixels = 9.0 * 96 / 72;

/// A font that applyTheme made the application's, and the desktop's font it stood for.
struct AppliedFont {
    QFont ours;
    QFont desktop;
};

/// Every font that applyTheme has set, the latest desktop's font for each: a few at most.
std::vector<AppliedFont> &appliedFonts()
{
    static std::vector<AppliedFont> applied;
    return applied;
}

/// The application font as the desktop gave it. A font of ours says nothing of the desktop's, so
/// while one is the application's, the font it replaced stands for the desktop's; any other font
/// (set by the desktop, or by a test in the desktop's place) is taken as it is.
QFont desktopFont()
{
    const QFont current = QApplication::font();
    for (const AppliedFont &applied : appliedFonts()) {
        if (applied.ours == current)
            return applied.desktop;
    }
    return current;
}

qreal pixelsOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // Points become pixels at the logical resolution, which QT_FONT_DPI sets where the desktop
    // does not; Qt's scale factor is not part of it.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    return font.pointSizeF() * dpi / 72;
}

class AppStyle : public QProxyStyle {
public:
    AppStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_LineEdit_PasswordCharacter:
            return 0x2022;
        case SH_LineEdit_PasswordMaskDelay:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

} // namespace

qreal textScale()
{
    // Without an application there is no desktop's font: Material's sizes as they are.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 1.0;
    const qreal pixels = pixelsOf(desktopFont());
    return pixels > 0 ? pixels / kQtDefaultFontPixels : 1.0;
}

int textScaled(int pixels)
{
    return std::max(1, qRound(pixels * textScale()));
}

QFont typeStyle(TypeRole role)
{
    const TypeScaleEntry entry = typeScale(role);
    const qreal scale = textScale();
    // The platform's own family, not the application font, which applyTheme replaces.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Emoji last: the text's own families draw what they have, and Noto's colour emoji the
    // rest, rather than empty boxes or a black outline font's picks. The platform's family is
    // named as the font database resolves it: a generic name ("Sans Serif") is no family there,
    // and the emoji family would then become the text's first.
    font.setFamilies({QStringLiteral("Roboto"), QFontInfo(font).family(), QString::fromLatin1(kEmojiFamily)});
    font.setPixelSize(std::max(1, qRound(entry.pixelSize * scale)));
    font.setWeight(entry.weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, entry.tracking * scale);
    return font;
}

int typeLineHeight(TypeRole role)
{
    return textScaled(typeScale(role).lineHeight);
}

QPalette themePalette()
{
    const ColorScheme &s = ColorScheme::appScheme();
    // Fusion shades its bevels from Button and Window; let QPalette derive Light, Dark and the
    // like from those before the roles that matter are set one by one.
    QPalette palette(toQColor(s.surfaceContainerLow), toQColor(s.surface));

    palette.setColor(QPalette::Window, toQColor(s.surface));
    palette.setColor(QPalette::WindowText, toQColor(s.onSurface));
    palette.setColor(QPalette::Base, toQColor(s.surface));
    palette.setColor(QPalette::AlternateBase, toQColor(s.surfaceContainerLow));
    palette.setColor(QPalette::Text, toQColor(s.onSurface));
    palette.setColor(QPalette::PlaceholderText, toQColor(s.onSurfaceVariant));
    palette.setColor(QPalette::Button, toQColor(s.surfaceContainerLow));
    palette.setColor(QPalette::ButtonText, toQColor(s.primary));
    palette.setColor(QPalette::BrightText, toQColor(s.onError));
    palette.setColor(QPalette::Highlight, toQColor(s.primary));
    palette.setColor(QPalette::HighlightedText, toQColor(s.onPrimary));
    palette.setColor(QPalette::Link, toQColor(s.primary));
    palette.setColor(QPalette::LinkVisited, toQColor(s.tertiary));
    palette.setColor(QPalette::ToolTipBase, toQColor(s.inverseSurface));
    palette.setColor(QPalette::ToolTipText, toQColor(s.onInverseSurface));
    palette.setColor(QPalette::Mid, toQColor(s.outlineVariant));
    palette.setColor(QPalette::Dark, toQColor(s.outline));
    palette.setColor(QPalette::Shadow, toQColor(s.shadow));

    // Material's disabled content: onSurface at 38 %.
    QColor disabled = toQColor(s.onSurface);
    disabled.setAlphaF(0.38f);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

QStyle *createAppStyle()
{
    return new AppStyle;
}

void applyTheme(QApplication &application)
{
    application.setStyle(createAppStyle());
    application.setPalette(themePalette());
    const QFont desktop = desktopFont();
    application.setFont(typeStyle(TypeRole::BodyMedium));
    // Ours as the application keeps it, so that desktopFont() recognises it.
    const QFont ours = QApplication::font();
    std::vector<AppliedFont> &applied = appliedFonts();
    const auto known =
        std::find_if(applied.begin(), applied.end(), [&](const AppliedFont &a) { return a.ours == ours; });
    if (known != applied.end())
        known->desktop = desktop;
    else
        applied.push_back({ours, desktop});
}

} // namespace corvelle
