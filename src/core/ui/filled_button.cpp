// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/filled_button.h"

#include "core/ui/material_color.h"

#include <QPainter>

namespace corvelle {
namespace {

constexpr int kFilledSidePadding = 24;
// The focus ring keeps this much of the fill outside it, so that the fill still outlines the pill.
constexpr int kFocusRingInset = 3;

} // namespace

FilledButton::FilledButton(const QString &label, QWidget *parent)
    : LabelButton(label, kFilledSidePadding, parent)
{
}

void FilledButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = ColorScheme::appScheme();
    QColor container = toQColor(s.primary);
    QColor content = toQColor(s.onPrimary);
    if (!isEnabled()) {
        container = toQColor(s.onSurface);
        container.setAlphaF(0.12f);
        content = toQColor(s.onSurface);
        content.setAlphaF(0.38f);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF pill = QRectF(rect());
    const qreal radius = pill.height() / 2;
    painter.setBrush(container);
    painter.drawRoundedRect(pill, radius, radius);
    if (const std::optional<QColor> layer = stateLayer(content)) {
        painter.setBrush(*layer);
        painter.drawRoundedRect(pill, radius, radius);
    }

    // Inside the fill, in the label's colour: the one colour known to stand out against it.
    paintFocusRing(painter, pill, kFocusRingInset, content);
    paintLabel(painter, content);
}

} // namespace corvelle
