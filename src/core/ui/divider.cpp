// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/divider.h"

#include "core/ui/material_color.h"

#include <QPainter>

namespace corvelle {

void paintDivider(QPainter &painter, const QRect &rowRect)
{
    // QRect::bottom() is the last row inside the rectangle.
    painter.fillRect(
        QRect(rowRect.left(), rowRect.bottom() - kDividerThickness + 1, rowRect.width(), kDividerThickness),
        toQColor(ColorScheme::appScheme().outlineVariant));
}

} // namespace corvelle
