// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/sender_look.h"

#include "core/ui/avatar_image.h"
#include "features/conversation/presentation/message_style.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace corvelle {

namespace {

/// Hues for senders, each dark enough for white initials on it (4.5:1): red, orange, violet,
/// green, teal, blue and pink. A name in the same hue is darkened further where its bubble needs.
constexpr std::array<QRgb, 7> kSenderHues = {0xFFC0392B, 0xFFAF5A0E, 0xFF7357C2, 0xFF2E7D4F,
                                             0xFF00777A, 0xFF2D6FC0, 0xFFB83D78};

double luminance(const QColor &color)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::size_t hueSlot(qint64 id)
{
    const qint64 size = static_cast<qint64>(kSenderHues.size());
    return static_cast<std::size_t>(((id % size) + size) % size);
}

} // namespace

QColor senderNameColor(qint64 senderId, const QColor &bubble)
{
    // Painting asks for a few colours over and over: each hue on each bubble is worked out once.
    static QHash<QPair<std::size_t, QRgb>, QColor> known;
    const QPair<std::size_t, QRgb> key(hueSlot(senderId), bubble.rgb());
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    QColor color = QColor::fromRgb(kSenderHues[hueSlot(senderId)]);
    // Each step takes a tenth off the lightness; black, the last resort, reads on any light bubble
    // and white on any dark one.
    const bool darkBubble = luminance(bubble) < 0.18;
    for (int step = 0; step < 40 && contrast(color, bubble) < 4.5; ++step)
        color = darkBubble ? color.lighter(112) : color.darker(112);
    if (contrast(color, bubble) < 4.5)
        color = darkBubble ? QColor(Qt::white) : QColor(Qt::black);
    known.insert(key, color);
    return color;
}

InitialsColors senderInitialsColors(qint64 senderId)
{
    return {QColor::fromRgb(kSenderHues[hueSlot(senderId)]), QColor(Qt::white)};
}

void paintSenderAvatar(QPainter &painter, const QRectF &box, const MessageRow &row)
{
    if (!row.avatar.isNull()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        painter.drawImage(box, circularAvatar(row.avatar, std::max(1, qRound(box.width() * ratio))));
        return;
    }
    const auto colors = senderInitialsColors(row.message.sender.id);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawEllipse(box);
    const QString initials = row.initials.isEmpty() ? firstLetter(row.senderName) : row.initials;
    painter.setPen(colors.ink);
    painter.setFont(messageMetrics().initials);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, initials);
}

} // namespace corvelle
