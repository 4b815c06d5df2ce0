// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/app_bar.h"

#include "core/ui/accessibility.h"
#include "core/ui/material_color.h"
#include "core/ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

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
    , _texts(new QVBoxLayout)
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
    // The title yields its width to the actions; what does not fit is cut short, not wrapped.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _title->installEventFilter(this);
    setTitle(title);

    _layout->setContentsMargins(textScaled(kLeadingInset), 0, kTrailingInset, 0);
    _layout->setSpacing(kActionSpacing);
    // The title and the line under it stand together in the middle of the bar's height.
    _texts->setContentsMargins(0, 0, 0, 0);
    _texts->setSpacing(0);
    _texts->addStretch();
    _texts->addWidget(_title);
    _texts->addStretch();
    _layout->addLayout(_texts, 1);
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
    return _titleText;
}

void AppBar::setTitle(const QString &title)
{
    _titleText = title;
    _title->setAccessibleName(title);
    _elide();
}

QString AppBar::subtitle() const
{
    return _subtitleText;
}

void AppBar::setSubtitle(const QString &subtitle)
{
    _subtitleText = subtitle;
    if (subtitle.isEmpty()) {
        // Gone rather than hidden: readers meet nothing where there is nothing to say.
        delete _subtitle;
        _subtitle = nullptr;
        return;
    }
    if (!_subtitle) {
        _subtitle = new QLabel(this);
        _subtitle->setTextFormat(Qt::PlainText);
        _subtitle->setFont(typeStyle(TypeRole::BodyMedium));
        QPalette palette = _subtitle->palette();
        palette.setColor(QPalette::WindowText, toQColor(ColorScheme::appScheme().onSurfaceVariant));
        _subtitle->setPalette(palette);
        _subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        _subtitle->installEventFilter(this);
        // Under the title, above the lower stretch.
        _texts->insertWidget(_texts->indexOf(_title) + 1, _subtitle);
    }
    _subtitle->setAccessibleName(subtitle);
    _elide();
}

void AppBar::_elide()
{
    // On one line each: a title of several lines would leave the bar's height.
    const auto shown = [](const QLabel *label, const QString &text) {
        return label->fontMetrics().elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                               Qt::ElideRight, label->width());
    };
    _title->setText(shown(_title, _titleText));
    if (_subtitle)
        _subtitle->setText(shown(_subtitle, _subtitleText));
}

bool AppBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == _title || (_subtitle && watched == _subtitle)))
        _elide();
    return QWidget::eventFilter(watched, event);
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
