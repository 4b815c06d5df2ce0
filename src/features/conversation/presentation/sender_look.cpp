// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/sender_look.h"

#include "features/avatars/presentation/avatar_painter.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace corvelle {

namespace {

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

} // namespace

QColor senderNameColor(qint64 senderId, const QColor &bubble)
{
    // Painting asks for a few colours over and over: each hue on each bubble is worked out once.
    static QHash<QPair<std::size_t, QRgb>, QColor> known;
    const QPair<std::size_t, QRgb> key(avatarHueSlot(senderId), bubble.rgb());
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    QColor color = avatarHue(senderId);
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

void paintSenderAvatar(QPainter &painter, const QRectF &box, const MessageRow &row)
{
    paintAvatar(painter, box, AvatarLook{row.avatar, row.message.sender.id, row.initials, row.senderName});
}

} // namespace corvelle
