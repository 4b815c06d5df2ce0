// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/material_button.h"

#include <QAbstractButton>

class QPainter;

namespace corvelle {

/// The icons that Corvelle paints itself, with QPainter, in Material's 24 px grid.
enum class IconGlyph {
    Refresh, ///< a circular arrow turning clockwise
    Back,    ///< an arrow pointing to the leading edge
    Send,    ///< a paper plane pointing to the trailing edge
    Down,    ///< an arrow pointing down
    More,    ///< three dots, one above the other: a menu of further actions
    Search,  ///< a magnifying glass, its handle down to the trailing edge
};

/// Paints `glyph` scaled into `box` (square) in `color`.
void paintIcon(QPainter &painter, IconGlyph glyph, const QRectF &box, const QColor &color);

/// Material's standard icon button: a 24 px icon in onSurfaceVariant on a 40 x 40 target, with a
/// circular state layer for hover, press and keyboard focus, and a ring in the secondary colour
/// round it for keyboard focus. It shows no tooltip; the caller
/// names it for accessibility. Space, Enter and Return click it.
class IconButton : public MaterialButton<QAbstractButton> {
    Q_OBJECT

public:
    IconButton(IconGlyph glyph, const QString &accessibleName, QWidget *parent = nullptr);

    IconGlyph glyph() const { return _glyph; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconGlyph _glyph;
};

} // namespace corvelle
