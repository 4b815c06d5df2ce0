// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/avatar_image.h"

#include <QCache>
#include <QPainter>
#include <QString>
#include <QTextBoundaryFinder>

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

QString initialsOf(const QString &name)
{
    QString initials;
    bool atWordStart = true;
    for (qsizetype i = 0; i < name.size() && initials.size() < 4; ++i) {
        const QChar c = name[i];
        if (c.isSpace()) {
            atWordStart = true;
            continue;
        }
        if (!atWordStart)
            continue;
        atWordStart = false;
        // A letter outside the Basic Multilingual Plane takes two code units.
        if (c.isHighSurrogate() && i + 1 < name.size())
            initials += name.mid(i, 2);
        else if (c.isLetterOrNumber() || !c.isSurrogate())
            initials += c.toUpper();
        if (initials.size() >= 2 && !(initials.size() == 2 && initials[0].isHighSurrogate()))
            break;
    }
    return initials;
}

QString firstLetter(const QString &name)
{
    const QString text = name.trimmed();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    return end > 0 ? text.left(end).toUpper() : QString();
}

} // namespace corvelle
