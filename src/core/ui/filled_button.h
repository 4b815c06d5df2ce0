// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/label_button.h"

namespace corvelle {

/// Material's filled button: a 40 px pill in the primary colour with its label in onPrimary,
/// as wide as the label plus 24 px on each side (LabelButton says how it sizes). Hover, press and
/// keyboard focus lay a translucent onPrimary layer over the fill, and keyboard focus also draws
/// an onPrimary ring just inside the pill's edge.
class FilledButton : public LabelButton {
    Q_OBJECT

public:
    explicit FilledButton(const QString &label, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvelle
