// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/onboarding/presentation/telegram_auth_screen.h"

#include "core/async/post.h"
#include "core/error/errors.h"
#include "core/scope/async_value.h"
#include "core/ui/accessibility.h"
#include "core/ui/app_bar.h"
#include "core/ui/circular_progress.h"
#include "core/ui/message_panel.h"
#include "core/ui/qr_code_view.h"
#include "core/ui/status_line.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "core/ui/wrapping_label.h"
#include "features/onboarding/presentation/sign_in_form.h"
#include "features/onboarding/presentation/sign_in_texts.h"
#include "features/onboarding/signin_log.h"
#include "features/telegram/application/connection_status.h"
#include "features/telegram/application/telegram_providers.h"
#include "features/telegram/domain/authorization_details.h"
#include "features/telegram/domain/session_log.h"

#include <QPlainTextEdit>

#include <chrono>
#include <QPointer>
#include <QVBoxLayout>

namespace corvelle {

namespace {

using Message = MessagePanel;

const QString kDeveloperMessage =
    QStringLiteral("Developer: TELEGRAM_API_ID / TELEGRAM_API_HASH are not configured. Get an API id and API hash "
                   "for this application from Telegram's developer portal (https://my.telegram.org) and pass them to "
                   "the build as the build-time settings TELEGRAM_API_ID and TELEGRAM_API_HASH, for example "
                   "TELEGRAM_API_ID=… TELEGRAM_API_HASH=… scripts/run (see the README) "
                   "— src/core/config/telegram_api_credentials.h");

const QString kPremiumMessage =
    QStringLiteral("This account can sign in to this app only with Telegram Premium. Telegram Premium can be bought "
                   "in an official Telegram app.");

/// What the progress indicator waits for while TDLib has not told which form to show.
const QString kWaitingForTelegram = QStringLiteral("Waiting for Telegram");

/// The way back to the phone form from every later form of a sign-in.
const QString kAnotherNumber = QStringLiteral("Use another phone number");

/// Over the phone form when the session before ended without the user asking for it.
const QString kSignedOutNotice = QStringLiteral("You were signed out.");

const QString kFailedToStart = QStringLiteral("Failed to start TDLib");

const QString kQrInstructions =
    QStringLiteral("Scan this code with Telegram on your phone: Settings → Devices → Link Desktop Device.");

/// Plain text in the middle of the body, its lines aligned to the start.
QWidget *centredText(const QString &text)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new WrappingLabel(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(text);
    setAlert(label);
    layout->addWidget(label, 0, Qt::AlignCenter);
    return body;
}

QString errorTextOf(const std::exception_ptr &error)
{
    return QString::fromStdString(errorText(error));
}

/// The text of a field as it is sent: trimmed of white space at both ends, or as typed.
std::string sent(const TextFieldModel &model, bool trim = true)
{
    return (trim ? model.text().trimmed() : model.text()).toStdString();
}

/// What the screen shows once the client has started: the form, message or placeholder for the
/// latest authorization update.
///
/// Only the answer to the form's latest submission may show under it: each submission has a
/// number, a new one or a new form makes the earlier numbers stale, and an answer arrives
/// through the request's own task (the bridge matches TDLib's answer to its request by
/// "@extra"), so an error that answers anything else never reaches the form.
class AuthBody : public Screen {
public:
    explicit AuthBody(TelegramAuthScreen::Fields &fields)
        : _fields(fields)
    {
        // The rejection line goes as soon as the user edits what was rejected.
        for (TextFieldModel *model : _allFields())
            connect(model, &TextFieldModel::textChanged, this, [this] { _clearRejection(); });
    }

protected:
    QWidget *build(BuildContext &context) override
    {
        _service = context.read(telegramServiceProvider);
        _scope = &context.scope();
        _ending = context.read(sessionEndingProvider);
        _focusOn = nullptr;
        return when(
            context.watch(authorizationProvider),
            [this]() -> QWidget * { return _show({}, new ProgressPlaceholder(kWaitingForTelegram)); },
            [this](const std::exception_ptr &error, const StackTrace &) -> QWidget * {
                return _show({}, centredText(QStringLiteral("Error: ") + errorTextOf(error)));
            },
            [this](const AuthorizationDetails &details) -> QWidget * { return _bodyFor(details); });
    }

    void bodyInstalled() override
    {
        if (!_focusOn)
            return;
        for (TextField *field : body()->findChildren<TextField *>()) {
            if (field->model() == _focusOn) {
                field->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }

private:
    /// What a form is for: the step, with its details, whether the password form gave way to
    /// the recovery form, and whether the user went back to the phone number from a later form.
    struct Shown {
        AuthorizationDetails details;
        bool recovering = false;
        bool changingNumber = false;
        friend bool operator==(const Shown &, const Shown &) = default;
    };

    QWidget *_bodyFor(const AuthorizationDetails &details)
    {
        // Going back to the phone number lasts until TDLib moves on.
        if (_changingNumber && details != _shown.details)
            _changingNumber = false;
        if (_ending && _pastThePhoneNumber(details.step))
            _ending->acknowledge();
        // The wait before the code may be sent another way counts from the state's arrival; the
        // same state again is no new arrival.
        if (details.step == AuthorizationStep::WaitCode && details != _shown.details)
            _codeArrivedAt = _scope->clock().now();
        const Shown next{details, _recovering && !_changingNumber && details.step == AuthorizationStep::WaitPassword,
                         _changingNumber};
        // TDLib repeating the state changes nothing: the form stays as it is, focus and all.
        if (next == _shown && body())
            return body();

        // The field that has the focus keeps it in the new body; a new form gives it to its
        // first field.
        _focusOn = nullptr;
        if (body()) {
            if (auto *focused = qobject_cast<TextField *>(body()->window()->focusWidget());
                focused && body()->isAncestorOf(focused))
                _focusOn = focused->model();
        }
        const bool sameForm = next.details.step == _shown.details.step && next.recovering == _shown.recovering
            && next.changingNumber == _shown.changingNumber;
        if (!sameForm) {
            // A rejection belongs to the form it was given for, and so do answers still to come.
            qCDebug(lcSignIn, "Sign-in form: %s%s%s", authorizationStepName(next.details.step),
                    next.recovering ? ", recovering the password" : "",
                    next.changingNumber ? ", changing the number" : "");
            ++_submission;
            _inFlight = 0;
            _rejection.clear();
            _focusOn = nullptr;
        }
        _recovering = next.recovering;
        _resendTick.reset();
        _resendButton = nullptr;

        // Enter in a field continues, but not over a request of the form's that is still out.
        SignInFormBuilder form([this] { return _inFlight == 0; });
        QWidget *built = _formFor(next, form);
        _firstField = form.firstField();
        if (!sameForm)
            _focusOn = form.firstField();
        return _show(next, built);
    }

    QWidget *_show(Shown next, QWidget *body)
    {
        _shown = std::move(next);
        return body;
    }

    /// The steps of a sign-in that come after the phone number was accepted.
    static bool _pastThePhoneNumber(AuthorizationStep step)
    {
        switch (step) {
        case AuthorizationStep::WaitCode:
        case AuthorizationStep::WaitEmailAddress:
        case AuthorizationStep::WaitEmailCode:
        case AuthorizationStep::WaitOtherDeviceConfirmation:
        case AuthorizationStep::WaitRegistration:
        case AuthorizationStep::WaitPassword:
        case AuthorizationStep::WaitPremiumPurchase:
        case AuthorizationStep::Ready:
            return true;
        default:
            return false;
        }
    }

    QWidget *_formFor(const Shown &shown, SignInFormBuilder &form)
    {
        const AuthorizationDetails &details = shown.details;
        if (shown.changingNumber)
            return _phoneForm(form);
        switch (details.step) {
        case AuthorizationStep::ApiCredentialsMissing:
            return new Message(kDeveloperMessage);
        case AuthorizationStep::StartRefused:
            return _startRefusal(details.startFailure);
        case AuthorizationStep::WaitPhoneNumber:
            return _phoneForm(form);
        case AuthorizationStep::WaitCode:
            return _codeForm(details.code, form);
        case AuthorizationStep::WaitEmailAddress:
            return _emailAddressForm(form);
        case AuthorizationStep::WaitEmailCode:
            return _emailCodeForm(details, form);
        case AuthorizationStep::WaitOtherDeviceConfirmation:
            return _qrCodeForm(details.link, form);
        case AuthorizationStep::WaitRegistration:
            return _registrationForm(details.termsOfService, form);
        case AuthorizationStep::WaitPassword:
            return shown.recovering ? _recoveryForm(details.password, form) : _passwordForm(details.password, form);
        case AuthorizationStep::WaitPremiumPurchase:
            // Premium is bought elsewhere; another number may sign in here without it.
            return _wayBack(form.widget(new Message(kPremiumMessage))).finish();
        case AuthorizationStep::Ready:
            return new Message(QStringLiteral("Signed in — redirecting…"));
        case AuthorizationStep::LoggingOut:
            return new Message(QStringLiteral("Signing out…"));
        case AuthorizationStep::Closing:
            return new Message(QStringLiteral("Closing…"));
        case AuthorizationStep::Closed:
            return new Message(QStringLiteral("Session closed."));
        case AuthorizationStep::NotAuthorization:
        case AuthorizationStep::StateAbsent:
        case AuthorizationStep::Unknown:
        case AuthorizationStep::WaitTdlibParameters:
            break;
        }
        return new ProgressPlaceholder(kWaitingForTelegram);
    }

    /// Labels the code form's "Send the code another way" with the time left of `timeoutSeconds`
    /// since the state arrived, enables it once none is left, and until then comes back when the
    /// shown second changes.
    void _updateResendButton(int timeoutSeconds)
    {
        _resendTick.reset();
        if (!_resendButton)
            return;
        using namespace std::chrono;
        const milliseconds left = seconds(timeoutSeconds) - (_scope->clock().now() - _codeArrivedAt);
        const int secondsLeft = left > 0ms ? static_cast<int>((left.count() + 999) / 1000) : 0;
        _resendButton->setLabel(resendCodeLabel(secondsLeft));
        _resendButton->setEnabled(secondsLeft == 0);
        if (secondsLeft == 0)
            return;
        const milliseconds toNextSecond = left - seconds(secondsLeft - 1);
        _resendTick =
            _scope->clock().startTimer(toNextSecond, [this, timeoutSeconds] { _updateResendButton(timeoutSeconds); });
    }

    QWidget *_phoneForm(SignInFormBuilder &form)
    {
        if (_ending && _ending->endedUnasked())
            form.text(kSignedOutNotice);
        return form.field(QStringLiteral("Phone number"), &_fields.phone, InputKind::PhoneNumber)
            .rejectionLine(_newRejectionLine())
            .continueButton(
                _continuing([this] { return _service->submit(telegram_request::SetPhoneNumber{sent(_fields.phone)}); },
                            [this] {
                                // TDLib took the number: the form it asks for next shows,
                                // even when it looks like the one left for this form.
                                if (_changingNumber) {
                                    _changingNumber = false;
                                    markNeedsBuild();
                                }
                            }))
            .textButton(QStringLiteral("Sign in with a QR code instead"),
                        _submitting([this] { return _service->submit(telegram_request::RequestQrCode{}); }))
            .finish();
    }

    /// The login code, with where it went, and the way to have it sent another way once TDLib
    /// allows one.
    QWidget *_codeForm(const LoginCodeInfo &code, SignInFormBuilder &form)
    {
        form.text(codeDeliveryText(code))
            .field(QStringLiteral("Login code"), &_fields.code, loginCodeInputKind(code.delivery))
            .rejectionLine(_newRejectionLine())
            .continueButton(
                _continuing([this] { return _service->submit(telegram_request::CheckCode{sent(_fields.code)}); }));
        if (code.canResend) {
            TextButton *resend = nullptr;
            form.textButton(QString(), _submitting([this] { return _service->submit(telegram_request::ResendCode{}); }),
                            &resend);
            resend->setObjectName(QStringLiteral("resendCode"));
            _resendButton = resend;
            _updateResendButton(code.resendTimeoutSeconds);
        }
        return _wayBack(form).finish();
    }

    QWidget *_emailAddressForm(SignInFormBuilder &form)
    {
        form.field(QStringLiteral("Email address"), &_fields.emailAddress, InputKind::Email)
            .rejectionLine(_newRejectionLine())
            .continueButton(_continuing(
                [this] { return _service->submit(telegram_request::SetEmailAddress{sent(_fields.emailAddress)}); }));
        return _wayBack(form).finish();
    }

    /// The code sent to the email address, and the reset of the address where TDLib offers it.
    QWidget *_emailCodeForm(const AuthorizationDetails &details, SignInFormBuilder &form)
    {
        form.text(QStringLiteral("We sent a code to ") + QString::fromStdString(details.emailAddressPattern))
            .field(QStringLiteral("Email code"), &_fields.emailCode, InputKind::Number)
            .rejectionLine(_newRejectionLine())
            .continueButton(_continuing(
                [this] { return _service->submit(telegram_request::CheckEmailCode{sent(_fields.emailCode)}); }));
        // The other way to a code: a reset of the address sends it to the phone instead.
        if (details.emailReset.kind != EmailAddressReset::Kind::Unavailable) {
            form.note(emailResetText(details.emailReset))
                .textButton(details.emailReset.kind == EmailAddressReset::Kind::Available
                                ? QStringLiteral("Reset email address")
                                : QStringLiteral("Reset it now if possible"),
                            _submitting([this] { return _service->submit(telegram_request::ResetEmailAddress{}); }));
        }
        return _wayBack(form).finish();
    }

    /// The QR code to scan with a signed-in phone, once TDLib has sent its link.
    QWidget *_qrCodeForm(const std::string &link, SignInFormBuilder &form)
    {
        // Without a link there is nothing to scan yet.
        if (link.empty()) {
            form.widget(new ProgressPlaceholder(QStringLiteral("Waiting for the QR code")));
        } else {
            auto *code = new QrCodeView(QString::fromStdString(link));
            code->setAccessibleName(QStringLiteral("QR code for signing in"));
            code->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            form.widget(code).text(kQrInstructions);
        }
        // TDLib takes no phone number while it waits for the scan: the half-made session is
        // logged out, TDLib closes the client, and the next client asks for a number.
        return form.rejectionLine(_newRejectionLine())
            .textButton(QStringLiteral("Use a phone number instead"), _submitting([this] {
                            _ending->userSignsOut();
                            return _service->submit(telegram_request::LogOut{});
                        }))
            .finish();
    }

    /// A new account's name, under Telegram's terms of service when TDLib sends them.
    QWidget *_registrationForm(const std::string &termsOfService, SignInFormBuilder &form)
    {
        if (!termsOfService.empty()) {
            auto *terms = scrollingText(QString::fromStdString(termsOfService), QStringLiteral("Terms of service"));
            terms->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            terms->setFixedHeight(160);
            form.text(QStringLiteral("By signing up you accept Telegram's terms of service:")).widget(terms);
        }
        form.field(QStringLiteral("First name"), &_fields.firstName)
            .field(QStringLiteral("Last name"), &_fields.lastName)
            .rejectionLine(_newRejectionLine())
            .continueButton(_continuing([this] {
                return _service->submit(
                    telegram_request::RegisterUser{sent(_fields.firstName), sent(_fields.lastName)});
            }));
        return _wayBack(form).finish();
    }

    /// "Use another phone number": the phone form, with the number typed before, until TDLib
    /// moves on. TDLib takes a new number in any state after the phone number but the QR code's.
    SignInFormBuilder &_wayBack(SignInFormBuilder &form)
    {
        return form.textButton(kAnotherNumber, [this] {
            _changingNumber = true;
            markNeedsBuild();
        });
    }

    /// TDLib refused to start with the parameters it was given: its reason, and a new client on
    /// request.
    QWidget *_startRefusal(const std::string &failure)
    {
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 24);
        layout->setSpacing(16);
        layout->addWidget(
            scrollingText(kFailedToStart + QStringLiteral(": ") + QString::fromStdString(failure), kFailedToStart), 1);
        auto *retry = new TextButton(QStringLiteral("Try again"));
        QObject::connect(retry, &QAbstractButton::clicked, retry, [scope = _scope] {
            // Once: the client that a press replaced is no longer the refused one.
            const auto service = scope->readIfCreated(telegramServiceProvider);
            if (service && *service
                && (*service)->session()->state().authorization.step == AuthorizationStep::StartRefused)
                scope->invalidate(telegramServiceProvider);
        });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
        return body;
    }

    QWidget *_passwordForm(const PasswordInfo &password, SignInFormBuilder &form)
    {
        if (!password.hint.empty())
            form.text(QStringLiteral("Hint: ") + QString::fromStdString(password.hint));
        form.field(QStringLiteral("Two-step verification password"), &_fields.password, InputKind::PlainText, true)
            .rejectionLine(_newRejectionLine())
            .continueButton(_continuing(
                [this] { return _service->submit(telegram_request::CheckPassword{sent(_fields.password, false)}); }));
        if (password.hasRecoveryEmailAddress) {
            form.textButton(
                QStringLiteral("Forgot password?"),
                _submitting([this] { return _service->submit(telegram_request::RequestPasswordRecovery{}); },
                            [this] {
                                _recovering = true;
                                markNeedsBuild();
                            }));
        }
        return _wayBack(form).finish();
    }

    /// The recovery code replaces the password, and recovering sets a new one: an empty new
    /// password would remove two-step verification from the account altogether, which the form
    /// does not offer.
    QWidget *_recoveryForm(const PasswordInfo &password, SignInFormBuilder &form)
    {
        const QString pattern = QString::fromStdString(password.recoveryEmailAddressPattern);
        form.text(pattern.isEmpty() ? QStringLiteral("We sent a recovery code to your recovery email address.")
                                    : QStringLiteral("We sent a recovery code to ") + pattern)
            .field(QStringLiteral("Recovery code"), &_fields.recoveryCode, InputKind::Number)
            .field(QStringLiteral("New password"), &_fields.newPassword, InputKind::PlainText, true)
            .field(QStringLiteral("New password hint"), &_fields.newPasswordHint)
            .rejectionLine(_newRejectionLine())
            .continueButton([this] {
                if (_fields.newPassword.text().isEmpty()) {
                    ++_submission;
                    _say(QStringLiteral("Choose a new password."));
                    _refocus(&_fields.newPassword);
                    return;
                }
                _continuing([this] {
                    return _service->submit(telegram_request::RecoverPassword{
                        sent(_fields.recoveryCode), sent(_fields.newPassword, false), sent(_fields.newPasswordHint)});
                })();
            })
            .textButton(QStringLiteral("Use my password instead"), [this] {
                _recovering = false;
                markNeedsBuild();
            });
        return _wayBack(form).finish();
    }

    /// A press that sends a request: it clears the rejection line, and TDLib's answer to this
    /// very request, if it is still the form's latest, either runs `onAccepted` or says why it
    /// was rejected. Until the answer comes, the request is out (`_inFlight`).
    std::function<void()> _submitting(std::function<QCoro::Task<>()> request, std::function<void()> onAccepted = {},
                                      bool refocusOnRejection = false)
    {
        return [this, request = std::move(request), onAccepted = std::move(onAccepted), refocusOnRejection] {
            const int submission = ++_submission;
            _clearRejection();
            _inFlight = submission;
            TextFieldModel *field = refocusOnRejection ? _submittedField() : nullptr;
            _awaitAnswer(QPointer<AuthBody>(this), submission, request(), onAccepted, field);
        };
    }

    /// The form's "Continue": a submission whose rejection gives the field back for correcting.
    std::function<void()> _continuing(std::function<QCoro::Task<>()> request, std::function<void()> onAccepted = {})
    {
        return _submitting(std::move(request), std::move(onAccepted), true);
    }

    static QCoro::Task<> _awaitAnswer(QPointer<AuthBody> self, int submission, QCoro::Task<> answer,
                                      std::function<void()> onAccepted, TextFieldModel *field)
    {
        std::exception_ptr rejection;
        try {
            co_await std::move(answer);
        } catch (...) {
            rejection = std::current_exception();
        }
        if (self && self->_inFlight == submission)
            self->_inFlight = 0;
        if (!self || submission != self->_submission)
            co_return;
        qCDebug(lcSignIn, "Sign-in answer: %s", rejection ? "refused" : "accepted");
        if (!rejection) {
            if (onAccepted)
                onAccepted();
            co_return;
        }
        if (const std::optional<QString> text = signInErrorText(rejection))
            self->_say(*text);
        if (field)
            self->_refocus(field);
    }

    /// The field that a submission came from: the one with the focus, or the form's first.
    TextFieldModel *_submittedField() const
    {
        if (body()) {
            if (auto *focused = qobject_cast<TextField *>(body()->window()->focusWidget());
                focused && body()->isAncestorOf(focused))
                return focused->model();
        }
        return _firstField;
    }

    /// Gives `model`'s field the focus with its text selected, so that typing replaces what was
    /// rejected; unless the user has taken the focus out of the form meanwhile.
    void _refocus(TextFieldModel *model)
    {
        if (!body() || !model)
            return;
        const QWidget *focused = body()->window()->focusWidget();
        if (focused && !body()->isAncestorOf(focused))
            return;
        for (TextField *field : body()->findChildren<TextField *>()) {
            if (field->model() == model) {
                field->setFocus(Qt::OtherFocusReason);
                field->selectAll();
                return;
            }
        }
    }

    RejectionLine *_newRejectionLine()
    {
        auto *line = new RejectionLine;
        line->say(_rejection);
        _rejectionLine = line;
        return line;
    }

    void _say(const QString &text)
    {
        _rejection = text;
        if (_rejectionLine)
            _rejectionLine->say(text);
    }

    void _clearRejection()
    {
        if (!_rejection.isEmpty())
            _say(QString());
    }

    std::vector<TextFieldModel *> _allFields()
    {
        return {&_fields.phone,       &_fields.code,           &_fields.password, &_fields.emailAddress,
                &_fields.emailCode,   &_fields.firstName,      &_fields.lastName, &_fields.recoveryCode,
                &_fields.newPassword, &_fields.newPasswordHint};
    }

    TelegramAuthScreen::Fields &_fields;
    std::shared_ptr<TelegramService> _service;
    ServiceScope *_scope = nullptr;
    std::shared_ptr<SessionEnding> _ending;
    Shown _shown;
    bool _recovering = false;
    /// The user went back to the phone number from a later form.
    bool _changingNumber = false;
    int _submission = 0;
    /// The submission whose answer has not come yet, or 0.
    int _inFlight = 0;
    /// The first field of the form on show.
    TextFieldModel *_firstField = nullptr;
    QString _rejection;
    QPointer<RejectionLine> _rejectionLine;
    TextFieldModel *_focusOn = nullptr;
    /// When the login code form's state arrived, on the scope's clock.
    std::chrono::milliseconds _codeArrivedAt{0};
    QPointer<TextButton> _resendButton;
    std::unique_ptr<ClockTimer> _resendTick;
};

} // namespace

TelegramAuthScreen::TelegramAuthScreen(QWidget *parent)
    : Screen(parent)
{
}

QWidget *TelegramAuthScreen::build(BuildContext &context)
{
    const auto initialization = context.watch(telegramInitializationProvider);
    // A closed client is done for: TDLib starts over only with a new one. The sign-out ends
    // there, and so does a session ended from another device; the next client, on the same data
    // folder, asks for a phone number again.
    const auto startOverIfClosed = [this, scope = &context.scope()](const AsyncValue<AuthorizationDetails> &value) {
        if (!value.value() || value.value()->step != AuthorizationStep::Closed)
            return;
        // The value may be one carried over from the client before; only the client of now counts.
        postLater(this, [scope] {
            const auto service = scope->readIfCreated(telegramServiceProvider);
            if (service && *service && (*service)->session()->state().authorization.step == AuthorizationStep::Closed) {
                scope->read(sessionEndingProvider)->clientReplaced();
                scope->invalidate(telegramServiceProvider);
            }
        });
    };
    startOverIfClosed(context.read(authorizationProvider));
    context.listen(authorizationProvider,
                   [this, startOverIfClosed](const AsyncValue<AuthorizationDetails> &,
                                             const AsyncValue<AuthorizationDetails> &next) {
                       if (next.value() && next.value()->step == AuthorizationStep::Ready)
                           Q_EMIT signedIn();
                       startOverIfClosed(next);
                   });

    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QString::fromLatin1(kBarTitle)));
    layout->addWidget(
        new StatusLine([](BuildContext &line) { return connectionStatusText(line.watch(connectionProvider)); }));
    layout->addWidget(
        when(
            initialization, []() -> QWidget * { return new ProgressPlaceholder(QStringLiteral("Starting TDLib")); },
            [](const std::exception_ptr &error, const StackTrace &) -> QWidget * {
                return scrollingText(kFailedToStart + QStringLiteral(": ") + errorTextOf(error), kFailedToStart);
            },
            [this](const std::monostate &) -> QWidget * { return new AuthBody(_fields); }),
        1);
    // Under whatever form shows, and while TDLib starts: a network that blocks Telegram leaves
    // the screen waiting to connect until a proxy is set.
    auto *settings = new TextButton(QString::fromLatin1(kConnectionSettingsLabel));
    connect(settings, &QAbstractButton::clicked, this, &TelegramAuthScreen::connectionSettingsRequested);
    layout->addWidget(settings, 0, Qt::AlignHCenter);
    return page;
}

} // namespace corvelle
