#pragma once

#include "core/ui/material_button.h"

#include <QPushButton>

namespace corvelle {

/// Material's filled button: a 40 px pill in the primary colour with its label in onPrimary,
/// as wide as the label plus 24 px on each side (it may shrink, eliding the label, but never
/// grows). Its height and padding grow with the text (textScaled). Hover, press and keyboard
/// focus lay a translucent onPrimary layer over the fill, and keyboard focus also draws an
/// onPrimary ring just inside the pill's edge.
///
/// It is a QPushButton: Tab reaches it, Space clicks it, and so do Enter and Return, which a
/// plain QPushButton outside a dialog ignores. Its accessible name is its label.
class FilledButton : public MaterialButton<QPushButton> {
    Q_OBJECT

public:
    explicit FilledButton(const QString &label, QWidget *parent = nullptr);

    QString label() const { return text(); }
    /// Changes the label and the accessible name with it.
    void setLabel(const QString &label);

    /// Where the label is painted: the button less its side padding. It elides a label wider
    /// than this, which at the size hint's width none is.
    QRect labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

};

} // namespace corvelle
