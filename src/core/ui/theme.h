#pragma once

// The look of the whole program: Fusion as the base style, a palette from the Material 3 scheme
// of our seed colour, and the Material 3 type scale that the screens and components use.

#include <QFont>
#include <QPalette>

class QApplication;
class QStyle;

namespace corvelle {

/// The roles of Material 3's type scale that Corvelle uses.
enum class TypeRole {
    HeadlineMedium, ///< 28/36, regular
    TitleLarge,     ///< 22/28, regular
    TitleMedium,    ///< 16/24, medium
    BodyLarge,      ///< 16/24, regular
    BodyMedium,     ///< 14/20, regular: the default text style
    BodySmall,      ///< 12/16, regular
    LabelLarge,     ///< 14/20, medium
    LabelSmall,     ///< 11/16, medium
};

/// The font of a type role: its pixel size, weight and tracking, in Roboto where it is
/// installed and in the platform's user-interface family otherwise.
QFont typeStyle(TypeRole role);

/// The line height of a type role in pixels, for components that lay their text out themselves.
int typeLineHeight(TypeRole role);

/// The palette of the program, every role taken from ColorScheme::appScheme().
QPalette themePalette();

/// A new instance of the program's style: Fusion, with the hints that Corvelle wants alike on
/// every platform (a password character of U+2022, shown at once without a reveal delay).
/// The caller owns it.
QStyle *createAppStyle();

/// Gives the application its style, palette and default font (TypeRole::BodyMedium).
void applyTheme(QApplication &application);

} // namespace corvelle
