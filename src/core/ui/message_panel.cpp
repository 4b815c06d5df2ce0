#include "core/ui/message_panel.h"

#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"

namespace corvelle {
namespace {

constexpr int kInset = 24;

} // namespace

MessagePanel::MessagePanel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(kInset, kInset, kInset, kInset);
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
