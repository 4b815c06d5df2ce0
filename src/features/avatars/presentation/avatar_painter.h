// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <cstddef>

class QPainter;

namespace corvelle {

/// The colours of an avatar without a photo: a fill that the owner's id picks from a fixed set of
/// hues, so that a chat or a person keeps its colour wherever it shows, and the initials' colour
/// on it.
struct AvatarColors {
    QColor fill;
    QColor ink;
};
AvatarColors avatarColors(qint64 id);

/// Which of the hues the id picks, for those that key colours made from it (a name's colour on
/// each bubble); avatarHue gives the hue itself.
std::size_t avatarHueSlot(qint64 id);
QColor avatarHue(qint64 id);

/// What an avatar shows: the photo, or when it is null the initials (the name's first letter
/// when there are none) on the hue of the id.
struct AvatarLook {
    QImage photo;
    qint64 id = 0;
    QString initials;
    QString name;
};

/// Paints the avatar in the circle that fills `box`: the photo cropped to it at the device's
/// pixel ratio, or the initials in white on the id's hue, at 40 % of the circle's size in the
/// type scale's title face.
void paintAvatar(QPainter &painter, const QRectF &box, const AvatarLook &look);

} // namespace corvelle
