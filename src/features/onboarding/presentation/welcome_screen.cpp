// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/onboarding/presentation/welcome_screen.h"

#include "core/config/application_name.h"
#include "core/ui/filled_button.h"
#include "core/ui/text_button.h"
#include "core/ui/theme.h"
#include "core/ui/wrapping_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvelle {

// Stacks a title, a description and two buttons in one column and turns each button's click
// straight into a signal of the screen. Nothing is stored or decided here, so whoever is connected
// to those signals chooses what happens next.
WelcomeScreen::WelcomeScreen(QWidget *parent)
    : Screen(parent)
{
}

QWidget *WelcomeScreen::build(BuildContext &)
{
    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(24, 24, 24, 24);
    // This stretch and the one after the last button split the spare height equally, which keeps
    // the column vertically centred; without either, it would move to an edge.
    outer->addStretch();

    auto *title = new QLabel(QString::fromLatin1(kApplicationName));
    title->setFont(typeStyle(TypeRole::HeadlineMedium));
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title, 0, Qt::AlignHCenter);
    outer->addSpacing(12);

    auto *text = new WrappingLabel(QString::fromLatin1(kDescription));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    outer->addWidget(text, 0, Qt::AlignHCenter);
    outer->addSpacing(32);

    auto *button = new FilledButton(QString::fromLatin1(kContinueLabel));
    // One signal is connected to another, so no slot is needed; the checked flag of clicked is
    // dropped.
    connect(button, &QAbstractButton::clicked, this, &WelcomeScreen::continued);
    outer->addWidget(button, 0, Qt::AlignHCenter);
    outer->addSpacing(8);
    auto *settings = new TextButton(QString::fromLatin1(kConnectionSettingsLabel));
    connect(settings, &QAbstractButton::clicked, this, &WelcomeScreen::connectionSettingsRequested);
    outer->addWidget(settings, 0, Qt::AlignHCenter);
    outer->addStretch();
    return body;
}

} // namespace corvelle
