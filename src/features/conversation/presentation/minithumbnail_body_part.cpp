// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/minithumbnail_body_part.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace corvelle {

namespace {

// Minithumbnails, decoded, blurred and scaled: about 8 MB.
constexpr int kMediaCacheKiB = 8 * 1024;

bool showsMedia(const MessageRow &row)
{
    const MediaPreview &media = row.message.content.media;
    return media.width > 0 && media.height > 0;
}

/// A medium's box: its aspect ratio within `maxWidth` × `maxHeight`, no side under `minSide`.
QSizeF mediaSize(const MediaPreview &media, qreal maxWidth, qreal maxHeight, qreal minSide)
{
    const qreal aspect = qreal(media.width) / media.height;
    qreal width = std::min<qreal>(maxWidth, media.width);
    qreal height = width / aspect;
    if (height > maxHeight) {
        height = maxHeight;
        width = height * aspect;
    }
    return {std::clamp<qreal>(qRound(width), std::min(minSide, maxWidth), maxWidth),
            std::clamp<qreal>(qRound(height), minSide, maxHeight)};
}

/// A small image blurred by three passes of a box blur, which come close to a Gaussian.
QImage blurred(const QImage &source, int radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    if (width == 0 || height == 0 || radius < 1)
        return image;
    std::vector<QRgb> line(static_cast<std::size_t>(std::max(width, height)));
    auto pass = [&](bool horizontal) {
        const int length = horizontal ? width : height;
        const int count = horizontal ? height : width;
        for (int n = 0; n < count; ++n) {
            auto pixel = [&](int i) -> QRgb & {
                const int x = horizontal ? i : n;
                const int y = horizontal ? n : i;
                return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
            };
            for (int i = 0; i < length; ++i)
                line[std::size_t(i)] = pixel(i);
            for (int i = 0; i < length; ++i) {
                int r = 0, g = 0, b = 0, a = 0, taken = 0;
                for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k) {
                    const QRgb c = line[std::size_t(k)];
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                    a += qAlpha(c);
                    ++taken;
                }
                pixel(i) = qRgba(r / taken, g / taken, b / taken, a / taken);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    return image;
}

/// A play sign in a dark circle at the middle of `box`.
void paintPlaySign(QPainter &painter, const QRectF &box)
{
    const qreal side = std::min<qreal>(messageMetrics().avatar * 1.25, std::min(box.width(), box.height()) * 0.6);
    const QRectF circle(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawEllipse(circle);
    QPainterPath play;
    play.moveTo(circle.center() + QPointF(-side * 0.15, -side * 0.22));
    play.lineTo(circle.center() + QPointF(side * 0.25, 0));
    play.lineTo(circle.center() + QPointF(-side * 0.15, side * 0.22));
    play.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(play);
}

/// The medium's size in a dark pill at the bottom left of `box`.
void paintSizePill(QPainter &painter, const QRectF &box, const QString &size)
{
    const MessageMetrics &f = messageMetrics();
    painter.setFont(f.time);
    const QFontMetricsF metrics(f.time);
    const qreal pillWidth = qCeil(metrics.horizontalAdvance(size)) + 2 * f.partGap * 1.5;
    const qreal pillHeight = f.timeLine + f.partGap / 2.0;
    const QRectF pill(box.left() + f.partGap * 1.5, box.bottom() - pillHeight - f.partGap * 1.5,
                      std::min(pillWidth, box.width()), pillHeight);
    if (pill.top() > box.top()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, size);
    }
}

} // namespace

void MinithumbnailBodyPart::layout(const MessageRow &row, qreal maxWidth, MessageBodyLayout &body) const
{
    if (!showsMedia(row)) {
        SummaryBodyPart::layout(row, maxWidth, body);
        return;
    }
    const MessageMetrics &f = messageMetrics();
    const QSizeF size =
        mediaSize(row.message.content.media, std::min<qreal>(maxWidth, f.mediaMax), f.mediaMax, f.mediaMin);
    body.boxes.append({&MessageGeometry::media, size.width(), size.height(), false});
    TextBodyPart::layout(row, maxWidth, body);
}

void MinithumbnailBodyPart::paint(QPainter &painter, const MessageRow &row, const MessageBodyLayout &body,
                                  const MessageBodyPaint &context) const
{
    const QRectF &box = context.parts.media;
    if (!box.isEmpty()) {
        QPainterPath clip;
        clip.addRoundedRect(box, kMediaRadius, kMediaRadius);
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        const QImage image = standIn(row, (box.size() * ratio).toSize());
        if (image.isNull())
            painter.fillRect(box, blend(context.colors.fill, context.colors.ink, 0.15));
        else
            painter.drawImage(box, image);
        painter.restore();
        if (row.message.content.kind == ContentKind::Video)
            paintPlaySign(painter, box);
        const MediaPreview &media = row.message.content.media;
        paintSizePill(painter, box, QStringLiteral("%1×%2").arg(media.width).arg(media.height));
    }
    SummaryBodyPart::paint(painter, row, body, context);
}

QImage MinithumbnailBodyPart::standIn(const MessageRow &row, QSize size)
{
    static QCache<QString, QImage> cache(kMediaCacheKiB);
    const MediaPreview &media = row.message.content.media;
    if (media.minithumbnailJpeg.empty() || size.isEmpty())
        return {};
    const QString key =
        QStringLiteral("%1/%2/%3x%4").arg(row.message.id).arg(row.revision).arg(size.width()).arg(size.height());
    if (const QImage *kept = cache.object(key))
        return *kept;
    const QByteArray jpeg =
        QByteArray::fromRawData(media.minithumbnailJpeg.data(), qsizetype(media.minithumbnailJpeg.size()));
    QImage decoded = QImage::fromData(jpeg, "JPEG");
    if (decoded.isNull())
        return {};
    // Minithumbnails are some 40 pixels a side; one larger is brought down first so that the
    // blur costs the same.
    if (decoded.width() > 64 || decoded.height() > 64)
        decoded = decoded.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage image = blurred(decoded, 1).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

} // namespace corvelle
