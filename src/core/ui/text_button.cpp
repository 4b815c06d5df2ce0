// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/text_button.h"

#include "core/ui/material_color.h"

#include <QPainter>

namespace corvelle {
namespace {

constexpr int kTextSidePadding = 12;

} // namespace

TextButton::TextButton(const QString &label, QWidget *parent)
    : LabelButton(label, kTextSidePadding, parent)
{
}

void TextButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = ColorScheme::appScheme();
    QColor content = toQColor(s.primary);
    if (!isEnabled()) {
        content = toQColor(s.onSurface);
        content.setAlphaF(0.38f);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QColor> layer = stateLayer(content)) {
        const QRectF pill = QRectF(rect());
        const qreal radius = pill.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(*layer);
        painter.drawRoundedRect(pill, radius, radius);
    }
    // At the edge of the pill, in the colour of Material's focus indicator, against the surface.
    paintFocusRing(painter, QRectF(rect()), 0, toQColor(s.secondary));
    paintLabel(painter, content);
}

} // namespace corvelle
