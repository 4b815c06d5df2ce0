#pragma once

#include "core/ui/material_button.h"

#include <QPushButton>

namespace corvelle {

/// Material's text button: a label in the primary colour on no container, 40 px high with 12 px
/// on each side, for actions of less weight than a filled button ("Send the code another way"),
/// both growing with the text (textScaled).
/// Hover, press and keyboard focus lay a translucent primary layer under the label; keyboard
/// focus also outlines the pill in the secondary colour. Enter,
/// Return and Space click it; its accessible name is its label.
class TextButton : public MaterialButton<QPushButton> {
    Q_OBJECT

public:
    explicit TextButton(const QString &label, QWidget *parent = nullptr);

    /// Where the label is painted: the button less its side padding. It elides a label wider
    /// than this, which at the size hint's width none is.
    QRect labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvelle
