// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/avatars/presentation/avatar_painter.h"

#include "core/ui/avatar_image.h"
#include "core/ui/theme.h"

#include <QFont>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <array>

namespace corvelle {

namespace {

/// The hues behind initials, each with white letters at a contrast of at least 4.5:1 (WCAG's for
/// body text): red, orange, violet, green, teal, blue and pink.
constexpr std::array<QRgb, 7> kAvatarHues = {0xFFC0392B, 0xFFAF5A0E, 0xFF7357C2, 0xFF2E7D4F,
                                             0xFF00777A, 0xFF2D6FC0, 0xFFB83D78};

/// The initials' letters take 40 % of the circle's size, so that two wide capitals keep clear of
/// its edge.
constexpr qreal kInitialsShare = 0.4;

/// The initials' font for a circle `side` pixels across, made again only when the text's size
/// changes: avatars are painted often and a font costs a look-up.
const QFont &initialsFont(int side)
{
    static qreal scale = 0;
    static QHash<int, QFont> fonts;
    if (scale != textScale()) {
        scale = textScale();
        fonts.clear();
    }
    auto found = fonts.find(side);
    if (found == fonts.end()) {
        QFont font = typeStyle(TypeRole::TitleMedium);
        font.setPixelSize(std::max(1, qRound(side * kInitialsShare)));
        found = fonts.insert(side, font);
    }
    return *found;
}

} // namespace

std::size_t avatarHueSlot(qint64 id)
{
    // The remainder's sign follows the id's: groups' ids are negative.
    const qint64 size = static_cast<qint64>(kAvatarHues.size());
    return static_cast<std::size_t>(((id % size) + size) % size);
}

QColor avatarHue(qint64 id)
{
    return QColor::fromRgb(kAvatarHues[avatarHueSlot(id)]);
}

AvatarColors avatarColors(qint64 id)
{
    return {avatarHue(id), QColor(Qt::white)};
}

void paintAvatar(QPainter &painter, const QRectF &box, const AvatarLook &look)
{
    if (!look.photo.isNull()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        painter.drawImage(box, circularAvatar(look.photo, std::max(1, qRound(box.width() * ratio))));
        return;
    }
    const AvatarColors colors = avatarColors(look.id);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawEllipse(box);
    painter.setPen(colors.ink);
    painter.setFont(initialsFont(qRound(box.width())));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                     look.initials.isEmpty() ? firstLetter(look.name) : look.initials);
}

} // namespace corvelle
