// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

namespace corvelle {

/// `source` cropped to its middle square and to the circle in it, `side` device pixels across.
/// Kept in a cache shared by every caller, so that a photo shown in many rows is cut once.
QImage circularAvatar(const QImage &source, int side);

/// The first letters of a name's first two words, as a person would write them (a letter outside
/// the Basic Multilingual Plane whole), for an avatar without a photo.
QString initialsOf(const QString &name);

/// The name's first character as the reader sees it (a whole grapheme), in capitals; empty for a
/// blank name.
QString firstLetter(const QString &name);

} // namespace corvelle
