// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/message_panel.h"

#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"

namespace corvelle {
namespace {

constexpr int kInset = 24; // grows with the text (textScaled)

} // namespace

MessagePanel::MessagePanel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    const int inset = textScaled(kInset);
    setContentsMargins(inset, inset, inset, inset);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, toQColor(ColorScheme::appScheme().onSurface));
    setPalette(palette);
    setAlert(this);
    setMessage(text);
}

void MessagePanel::setMessage(const QString &text)
{
    const bool changed = text != this->text();
    setText(text);
    setAccessibleName(text);
    if (changed)
        announceAlert(this);
}

} // namespace corvelle
