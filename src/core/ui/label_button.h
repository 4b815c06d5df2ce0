// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/material_button.h"

#include <QPushButton>

namespace corvelle {

/// What Material's buttons with a text label share (FilledButton, TextButton): a pill 40 px high,
/// as wide as its label plus the button's side padding (it may shrink, eliding the label, but
/// never grows), both growing with the text (textScaled); the label in Material's LabelLarge
/// type, centred. It is a QPushButton: Tab reaches it, Space clicks it, and so do Enter and
/// Return (MaterialButton). Its accessible name is its label.
class LabelButton : public MaterialButton<QPushButton> {
public:
    QString label() const { return text(); }
    /// Changes the label and the accessible name with it.
    void setLabel(const QString &label);

    /// Where the label is painted: the button less its side padding. It elides a label wider
    /// than this, which at the size hint's width none is.
    QRect labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    /// `sidePadding` at the default text size, on each side of the label.
    LabelButton(const QString &label, int sidePadding, QWidget *parent);

    /// Paints the label in `color` into labelRect(), elided when it does not fit.
    void paintLabel(QPainter &painter, const QColor &color) const;

private:
    int _sidePadding;
};

} // namespace corvelle
