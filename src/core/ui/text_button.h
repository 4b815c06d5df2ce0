// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/label_button.h"

namespace corvelle {

/// Material's text button: a label in the primary colour on no container, 40 px high with 12 px
/// on each side (LabelButton says how it sizes), for actions of less weight than a filled button
/// ("Send the code another way"). Hover, press and keyboard focus lay a translucent primary layer
/// under the label; keyboard focus also outlines the pill in the secondary colour.
class TextButton : public LabelButton {
    Q_OBJECT

public:
    explicit TextButton(const QString &label, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvelle
