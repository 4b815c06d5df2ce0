// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/app_bar.h"

#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace corvelle {
namespace {

// Material's sizes. The height and the leading inset grow with the title's text (textScaled); the
// actions are icons, which keep their size.
constexpr int kHeight = 64;
constexpr int kLeadingInset = 16;
// A 40 px icon button centred in Material's 48 px action slot, with 4 px to the edge.
constexpr int kTrailingInset = 8;
constexpr int kActionSpacing = 8;

} // namespace

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , _title(new QLabel(this))
    , _layout(new QHBoxLayout(this))
{
    setFixedHeight(textScaled(kHeight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Readers meet the title and the actions; the window's description names the screen.
    setArrangingOnly(this);

    _title->setTextFormat(Qt::PlainText);
    _title->setFont(typeStyle(TypeRole::TitleLarge));
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, toQColor(ColorScheme::appScheme().onSurface));
    _title->setPalette(palette);
    // The title yields its width to the actions; what does not fit is cut off, not wrapped.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTitle(title);

    _layout->setContentsMargins(textScaled(kLeadingInset), 0, kTrailingInset, 0);
    _layout->setSpacing(kActionSpacing);
    _layout->addWidget(_title, 1, Qt::AlignVCenter);
}

IconButton *AppBar::setNavigationIcon(IconGlyph glyph, const QString &accessibleName)
{
    auto *button = new IconButton(glyph, accessibleName, this);
    // The button takes the leading inset; the usual spacing parts it from the title.
    _layout->setContentsMargins(kTrailingInset, 0, kTrailingInset, 0);
    _layout->insertWidget(0, button, 0, Qt::AlignVCenter);
    return button;
}

QString AppBar::title() const
{
    return _title->text();
}

void AppBar::setTitle(const QString &title)
{
    _title->setText(title);
}

IconButton *AppBar::addIconAction(IconGlyph glyph, const QString &accessibleName)
{
    auto *button = new IconButton(glyph, accessibleName);
    addActionWidget(button);
    return button;
}

void AppBar::addActionWidget(QWidget *action)
{
    _layout->addWidget(action, 0, Qt::AlignVCenter);
}

QSize AppBar::sizeHint() const
{
    return {QWidget::sizeHint().width(), textScaled(kHeight)};
}

QSize AppBar::minimumSizeHint() const
{
    return {QWidget::minimumSizeHint().width(), textScaled(kHeight)};
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(ColorScheme::appScheme().surface));
}

} // namespace corvelle
