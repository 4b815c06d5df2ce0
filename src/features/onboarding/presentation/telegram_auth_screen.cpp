#include "features/onboarding/presentation/telegram_auth_screen.h"

#include "core/error/errors.h"
#include "core/scope/async_value.h"
#include "core/ui/app_bar.h"
#include "core/ui/circular_progress.h"
#include "core/ui/filled_button.h"
#include "core/ui/message_panel.h"
#include "core/ui/text_field.h"
#include "core/ui/wrapping_label.h"
#include "features/telegram/application/telegram_providers.h"
#include "features/telegram/domain/authorization_step.h"

#include <QVBoxLayout>

namespace corvelle {

namespace {

using Message = MessagePanel;

const QString developerMessage = QStringLiteral(
    "Developer: TELEGRAM_API_ID / TELEGRAM_API_HASH are not configured. Get an API id and API hash "
    "for this application from Telegram's developer portal (https://my.telegram.org) and pass them to "
    "the build as the build-time settings TELEGRAM_API_ID and TELEGRAM_API_HASH, for example "
    "TELEGRAM_API_ID=… TELEGRAM_API_HASH=… scripts/run (see the README) "
    "— src/core/config/telegram_api_credentials.h");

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
    layout->addWidget(label, 0, Qt::AlignCenter);
    return body;
}

QString errorTextOf(const std::exception_ptr &error)
{
    return QString::fromStdString(errorText(error));
}

/// One form: a labelled field and "Continue", centred vertically inside a 24-pixel inset.
struct AuthForm {
    QString label;
    TextFieldModel *controller;
    std::function<void()> onSubmit;
    std::optional<InputKind> keyboardType;
    bool obscure = false;

    QWidget *create() const
    {
        auto *form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(0);
        layout->addStretch();
        layout->addWidget(new TextField(label, controller, keyboardType.value_or(InputKind::PlainText), obscure));
        layout->addSpacing(16);
        auto *button = new FilledButton(QStringLiteral("Continue"));
        QObject::connect(button, &QAbstractButton::clicked, button, onSubmit);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        layout->addStretch();
        return form;
    }
};

/// Submits and forgets: the outcome comes back, if at all, as authorization updates.
template<typename Submit>
std::function<void()> submitting(std::shared_ptr<TelegramService> service, TextFieldModel *controller, bool trim,
                                 Submit submit)
{
    return [service = std::move(service), controller, trim, submit] {
        const QString text = trim ? controller->text().trimmed() : controller->text();
        (service.get()->*submit)(text.toStdString());
    };
}

/// What the screen shows once the client has started: the form, message or placeholder for the
/// latest authorization update.
class AuthBody : public Screen {
public:
    AuthBody(TextFieldModel &phoneController, TextFieldModel &codeController, TextFieldModel &passwordController)
        : phoneController(phoneController)
        , codeController(codeController)
        , passwordController(passwordController)
    {
    }

protected:
    QWidget *build(BuildContext &context) override
    {
        return when(
            context.watch(authorizationUpdatesProvider), [] () -> QWidget * { return new ProgressPlaceholder; },
            [](const std::exception_ptr &error, const StackTrace &) -> QWidget * {
                return centredText(QStringLiteral("Error: ") + errorTextOf(error));
            },
            [&](const TelegramUpdate &update) -> QWidget * { return bodyFor(context, update); });
    }

private:
    QWidget *bodyFor(BuildContext &context, const TelegramUpdate &update)
    {
        auto service = context.read(telegramServiceProvider);
        switch (authorizationStepOf(update)) {
        case AuthorizationStep::ApiCredentialsMissing:
            return new Message(developerMessage);
        case AuthorizationStep::WaitPhoneNumber:
            return AuthForm{QStringLiteral("Phone number"), &phoneController,
                            submitting(service, &phoneController, true, &TelegramService::submitPhoneNumber),
                            InputKind::PhoneNumber, false}
                .create();
        case AuthorizationStep::WaitCode:
            return AuthForm{QStringLiteral("Login code"), &codeController,
                            submitting(service, &codeController, true, &TelegramService::submitAuthCode),
                            InputKind::Number, false}
                .create();
        case AuthorizationStep::WaitPassword:
            return AuthForm{QStringLiteral("Two-step verification password"), &passwordController,
                            submitting(service, &passwordController, false, &TelegramService::submitPassword),
                            std::nullopt, true}
                .create();
        case AuthorizationStep::Ready:
            return new Message(QStringLiteral("Signed in — redirecting…"));
        case AuthorizationStep::Closed:
            return new Message(QStringLiteral("Session closed."));
        case AuthorizationStep::NotAuthorization:
        case AuthorizationStep::StateAbsent:
        case AuthorizationStep::Unknown:
        case AuthorizationStep::WaitTdlibParameters:
            break;
        }
        return new ProgressPlaceholder;
    }

    TextFieldModel &phoneController;
    TextFieldModel &codeController;
    TextFieldModel &passwordController;
};

} // namespace

TelegramAuthScreen::TelegramAuthScreen(QWidget *parent)
    : Screen(parent)
{
}

QWidget *TelegramAuthScreen::build(BuildContext &context)
{
    // Both in the same build: the listener subscribes to the authorization updates before TDLib
    // can send anything, since the update stream keeps nothing for late subscribers.
    const auto initialization = context.watch(telegramInitializationProvider);
    context.listen(authorizationUpdatesProvider,
                   [this](const AsyncValue<TelegramUpdate> &, const AsyncValue<TelegramUpdate> &next) {
                       if (next.value() && authorizationStepOf(*next.value()) == AuthorizationStep::Ready)
                           Q_EMIT signedIn();
                   });

    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QString::fromLatin1(barTitle)));
    layout->addWidget(when(
                          initialization, [] () -> QWidget * { return new ProgressPlaceholder; },
                          [](const std::exception_ptr &error, const StackTrace &) -> QWidget * {
                              return centredText(QStringLiteral("Failed to start TDLib: ") + errorTextOf(error));
                          },
                          [this](const std::monostate &) -> QWidget * {
                              return new AuthBody(_phoneController, _codeController, _passwordController);
                          }),
                      1);
    return page;
}

} // namespace corvelle
