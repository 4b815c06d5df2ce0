// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/screen.h"

namespace corvelle {

/// The first screen: the program's title, what it is for, and the way on to sign-in. It uses
/// nothing of the scope, so TDLib is not loaded before the button is pressed.
class WelcomeScreen : public Screen {
    Q_OBJECT

public:
    explicit WelcomeScreen(QWidget *parent = nullptr);

    static constexpr const char *kDescription = "Telegram that helps turn communication into organized work.";
    static constexpr const char *kContinueLabel = "Continue with Telegram";
    static constexpr const char *kConnectionSettingsLabel = "Connection settings";

Q_SIGNALS:
    /// The user pressed "Continue with Telegram".
    void continued();
    /// The user pressed "Connection settings": a proxy, on a network that blocks Telegram.
    void connectionSettingsRequested();

protected:
    QWidget *build(BuildContext &context) override;
};

} // namespace corvelle
