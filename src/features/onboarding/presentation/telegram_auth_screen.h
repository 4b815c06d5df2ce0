#pragma once

#include "core/ui/screen.h"
#include "core/ui/text_field_model.h"

namespace corvelle {

/// The sign-in screen. Showing it starts the Telegram client; it then follows TDLib's
/// authorization state, asking in turn for the phone number, the login code and the two-step
/// verification password, and says so (signedIn) once TDLib reports the user signed in; where
/// the program goes then is the app's business.
/// It never waits for TDLib: what the user submits comes back as further authorization updates.
///
/// The screen is its own state: it owns the three fields' text, which survives while another
/// form is shown and is never cleared.
class TelegramAuthScreen : public Screen {
    Q_OBJECT

public:
    explicit TelegramAuthScreen(QWidget *parent = nullptr);

    static constexpr const char *barTitle = "Telegram sign-in";

Q_SIGNALS:
    /// TDLib reported the user signed in. Each such update says it again.
    void signedIn();

protected:
    QWidget *build(BuildContext &context) override;

private:
    TextFieldModel _phoneController;
    TextFieldModel _codeController;
    TextFieldModel _passwordController;
};

} // namespace corvelle
