#pragma once

#include <QImage>

namespace corvelle {

/// `source` cropped to its middle square and to the circle in it, `side` device pixels across.
/// Kept in a cache shared by every caller, so that a photo shown in many rows is cut once.
QImage circularAvatar(const QImage &source, int side);

} // namespace corvelle
