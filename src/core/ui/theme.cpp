#include "core/ui/theme.h"

#include "core/ui/material_color.h"

#include <QApplication>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QStyleFactory>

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
    case TypeRole::HeadlineMedium: return {28, 36, QFont::Normal, 0.0};
    case TypeRole::TitleLarge: return {22, 28, QFont::Normal, 0.0};
    case TypeRole::TitleMedium: return {16, 24, QFont::Medium, 0.15};
    case TypeRole::BodyLarge: return {16, 24, QFont::Normal, 0.5};
    case TypeRole::BodyMedium: return {14, 20, QFont::Normal, 0.25};
    case TypeRole::BodySmall: return {12, 16, QFont::Normal, 0.4};
    case TypeRole::LabelLarge: return {14, 20, QFont::Medium, 0.1};
    case TypeRole::LabelSmall: return {11, 16, QFont::Medium, 0.5};
    }
    Q_UNREACHABLE();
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
        case SH_LineEdit_PasswordCharacter: return 0x2022;
        case SH_LineEdit_PasswordMaskDelay: return 0;
        default: return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

} // namespace

QFont typeStyle(TypeRole role)
{
    const TypeScaleEntry entry = typeScale(role);
    // The platform's own family, not the application font, which applyTheme replaces.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({QStringLiteral("Roboto"), font.family()});
    font.setPixelSize(entry.pixelSize);
    font.setWeight(entry.weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, entry.tracking);
    return font;
}

int typeLineHeight(TypeRole role)
{
    return typeScale(role).lineHeight;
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
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::PlaceholderText})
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
    application.setFont(typeStyle(TypeRole::BodyMedium));
}

} // namespace corvelle
