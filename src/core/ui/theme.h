// SPDX-License-Identifier: GPL-3.0-or-later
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

/// How much larger than Material's sizes the program's text is: the desktop's default font
/// (the application font as the desktop gives it, before applyTheme replaces it) over Qt's own
/// default of 9 points, compared in pixels at the screen's logical resolution. It is 1 when the
/// desktop sets no font, so that the type scale keeps Material's sizes; a desktop font of 13.5
/// points makes it 1.5. Qt's scale factor (QT_SCALE_FACTOR, the screen's device pixel ratio)
/// comes on top of it, as for every logical pixel.
qreal textScale();

/// A length of Material's layout that holds text (a row's height, an inset, a badge's radius),
/// grown with the text: `pixels` × textScale(), rounded. Unchanged at a scale of 1.
int textScaled(int pixels);

/// The colour emoji family (Debian's fonts-noto-color-emoji) that every font of the program falls
/// back to for the characters its own families lack.
inline constexpr const char *kEmojiFamily = "Noto Color Emoji";

/// The font of a type role: its pixel size, weight and tracking, grown by textScale(), in Roboto
/// where it is installed and in the platform's user-interface family otherwise, and emoji in
/// kEmojiFamily.
QFont typeStyle(TypeRole role);

/// The line height of a type role in pixels, grown by textScale(), for components that lay
/// their text out themselves.
int typeLineHeight(TypeRole role);

/// The palette of the program, every role taken from ColorScheme::appScheme().
QPalette themePalette();

/// A new instance of the program's style: Fusion, with the hints that Corvelle wants alike on
/// every platform (a password character of U+2022, shown at once without a reveal delay).
/// The caller owns it.
QStyle *createAppStyle();

/// Gives the application its style, palette and default font (TypeRole::BodyMedium). The font it
/// replaces stays the desktop's font for textScale() for as long as ours is the application's.
void applyTheme(QApplication &application);

} // namespace corvelle
