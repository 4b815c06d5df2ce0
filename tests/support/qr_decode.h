// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QStringList>

namespace corvelle::testing {

/// The texts of the QR codes that zbar finds in `image`, read as UTF-8. The program's own
/// encoder plays no part: what is decoded is what a camera would see of the pixels.
QStringList decodeQrCodes(const QImage &image);

} // namespace corvelle::testing
