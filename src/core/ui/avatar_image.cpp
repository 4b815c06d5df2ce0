#include "core/ui/avatar_image.h"

#include <QCache>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace corvelle {

namespace {
/// The circles, kept for repainting: about 4 MB, a few hundred photos at 48 pixels and a device
/// pixel ratio of 2.
constexpr int kAvatarCacheKiB = 4 * 1024;
} // namespace

QImage circularAvatar(const QImage &source, int side)
{
    static QCache<QString, QImage> cache(kAvatarCacheKiB);
    const QString key = QString::number(source.cacheKey()) + QLatin1Char('/') + QString::number(side);
    if (const QImage *kept = cache.object(key))
        return *kept;

    const QImage scaled = source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage square = scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
    QImage circle(side, side, QImage::Format_ARGB32_Premultiplied);
    circle.fill(Qt::transparent);
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(square);
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.end();
    cache.insert(key, new QImage(circle), std::max(1, side * side * 4 / 1024));
    return circle;
}

} // namespace corvelle
