// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/status_line.h"

#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QLabel>

namespace corvelle {

namespace {

class StatusText : public QLabel {
public:
    explicit StatusText(const QString &text)
        : QLabel(text)
    {
        const ColorScheme &s = ColorScheme::appScheme();
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setFont(typeStyle(TypeRole::BodySmall));
        setFixedHeight(textScaled(StatusLine::kHeight));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, toQColor(s.surfaceContainerHigh));
        palette.setColor(QPalette::WindowText, toQColor(s.onSurfaceVariant));
        setPalette(palette);
        setAccessibleName(text);
    }
};

} // namespace

StatusLine::StatusLine(std::function<QString(BuildContext &)> text, QWidget *parent)
    : Screen(parent)
    , _text(std::move(text))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

QWidget *StatusLine::build(BuildContext &context)
{
    const QString text = _text(context);
    if (text == _shown && body())
        return body();
    _shown = text;
    auto *line = new StatusText(text);
    if (text.isEmpty())
        line->hide();
    return line;
}

} // namespace corvelle
