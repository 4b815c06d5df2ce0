#pragma once

#include "core/ui/screen.h"

namespace corvelle {

/// The first screen: the program's title, what it is for, and the way on to sign-in. It uses
/// nothing of the scope but the router, so TDLib is not loaded before the button is pressed.
class WelcomeScreen : public Screen {
    Q_OBJECT

public:
    explicit WelcomeScreen(QWidget *parent = nullptr);

    static constexpr const char *description = "Telegram that helps turn communication into organized work.";
    static constexpr const char *continueLabel = "Continue with Telegram";

protected:
    QWidget *build(BuildContext &context) override;
};

} // namespace corvelle
