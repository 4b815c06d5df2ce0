// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui/screen.h"
#include "core/ui/text_field_model.h"

namespace corvelle {

/// The sign-in screen. Showing it starts the Telegram client; it then follows TDLib's
/// authorization state with a form or a message for each state that needs the user (phone
/// number, login code, email address and code, QR code, registration, two-step verification
/// password and its recovery), and says so (signedIn) once TDLib reports the user signed in;
/// where the program goes then is the app's business.
///
/// Every form after the phone number has a way back to it ("Use another phone number"), with the
/// number typed before; the QR code's gives up that sign-in, which starts a new client. When TDLib
/// refuses its start-up parameters, the screen says why and offers a new client. A session that
/// ended without the user asking shows as "You were signed out." over the phone form.
///
/// It never waits for TDLib: what the user submits comes back as further authorization updates,
/// or, when TDLib rejects it, as one line under the form saying why. A thin line under the
/// application bar tells while TDLib is not connected.
///
/// The screen is its own state: it owns the fields' text, which survives while another form is
/// shown and is never cleared.
class TelegramAuthScreen : public Screen {
    Q_OBJECT

public:
    explicit TelegramAuthScreen(QWidget *parent = nullptr);

    static constexpr const char *kBarTitle = "Telegram sign-in";
    static constexpr const char *kConnectionSettingsLabel = "Connection settings";

    /// The text of every field of the sign-in forms.
    struct Fields {
        TextFieldModel phone;
        TextFieldModel code;
        TextFieldModel password;
        TextFieldModel emailAddress;
        TextFieldModel emailCode;
        TextFieldModel firstName;
        TextFieldModel lastName;
        TextFieldModel recoveryCode;
        TextFieldModel newPassword;
        TextFieldModel newPasswordHint;
    };

Q_SIGNALS:
    /// TDLib reported the user signed in. Each such update says it again.
    void signedIn();
    /// The user pressed "Connection settings", under the form.
    void connectionSettingsRequested();

protected:
    QWidget *build(BuildContext &context) override;

private:
    Fields _fields;
};

} // namespace corvelle
