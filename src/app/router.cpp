// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/router.h"

#include "app/app_log.h"
#include "core/ui/accessibility.h"
#include "core/ui/material_button.h"
#include "core/ui/material_color.h"
#include "core/ui/wrapping_label.h"
#include "app/connection_settings.h"
#include "app/messenger_shell.h"
#include "features/onboarding/presentation/telegram_auth_screen.h"
#include "features/onboarding/presentation/welcome_screen.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvelle {

namespace {

/// Splits a location into its path and the rest (query and fragment).
/// A plain scan rather than a regular expression: the expression engine finds nothing at all in
/// text that is not valid UTF-16 (a lone surrogate), which left a query's trailing "/" to be cut.
std::pair<QString, QString> splitLocation(const QString &location)
{
    const auto end = std::find_if(location.cbegin(), location.cend(),
                                  [](QChar c) { return c == QLatin1Char('?') || c == QLatin1Char('#'); });
    const qsizetype at = end - location.cbegin();
    return {location.left(at), location.mid(at)};
}

/// The not-found page's button: a plain box in the primary colour with white text, as the page
/// always had, that the keyboard works as it works the other buttons: Space, Enter and Return
/// press it, and keyboard focus draws a white ring inside the box.
class HomeButton : public MaterialButton<QPushButton> {
public:
    explicit HomeButton(const QString &text)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 8px; }")
                          .arg(toQColor(ColorScheme::appScheme().primary).name()));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), 3, Qt::white, 0);
    }
};

} // namespace

Router::Router(std::vector<Route> routes, const QString &initialRoute)
    : _routes(std::move(routes))
    , _location(normalizeLocation(startLocation(initialRoute)))
{
}

QString Router::startLocation(const QString &initialRoute)
{
    auto [path, rest] = splitLocation(initialRoute);
    if (path.isEmpty())
        path = QStringLiteral("/");
    const QString location = path + rest;
    return location == QLatin1String("/") ? QStringLiteral("/welcome") : initialRoute;
}

QString Router::normalizePath(const QString &path)
{
    QString normalized = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    if (normalized.size() > 1 && normalized.endsWith(QLatin1Char('/')))
        normalized.chop(1);
    return normalized;
}

QString Router::normalizeLocation(const QString &location)
{
    const auto [path, rest] = splitLocation(location);
    return normalizePath(path) + rest;
}

void Router::go(const QString &location)
{
    _location = normalizeLocation(location);
    qCDebug(lcApp, "Route: %s", qUtf8Printable(splitLocation(_location).first));
    Q_EMIT locationChanged();
}

const Route *Router::_match(const QString &normalizedLocation) const
{
    const QString path = splitLocation(normalizedLocation).first;
    for (const Route &route : _routes)
        if (route.path == path)
            return &route;
    return nullptr;
}

QWidget *Router::createPage()
{
    if (const Route *route = _match(_location))
        return route->createScreen(*this);
    return new NotFoundPage(RouteError(_location), *this);
}

std::vector<Route> appRoutes()
{
    return {
        {QStringLiteral("/welcome"),
         [](Router &router) {
             auto *screen = new WelcomeScreen;
             QObject::connect(screen, &WelcomeScreen::continued, &router,
                              [&router] { router.go(QStringLiteral("/auth")); });
             QObject::connect(screen, &WelcomeScreen::connectionSettingsRequested, screen,
                              [screen] { openConnectionSettings(screen); });
             return screen;
         }},
        {QStringLiteral("/auth"),
         [](Router &router) {
             auto *screen = new TelegramAuthScreen;
             QObject::connect(screen, &TelegramAuthScreen::signedIn, &router,
                              [&router] { router.go(QStringLiteral("/main")); });
             QObject::connect(screen, &TelegramAuthScreen::connectionSettingsRequested, screen,
                              [screen] { openConnectionSettings(screen); });
             return screen;
         }},
        {QStringLiteral("/main"),
         [](Router &router) {
             auto *shell = new MessengerShell;
             QObject::connect(shell, &MessengerShell::signedOut, &router,
                              [&router] { router.go(QStringLiteral("/auth")); });
             return shell;
         }},
    };
}

const Provider<std::shared_ptr<Router>> routerProvider{[](CreationContext &) {
    // A desktop host names no initial route.
    return std::make_shared<Router>(appRoutes(), QStringLiteral("/"));
}};

NotFoundPage::NotFoundPage(const RouteError &error, Router &router)
{
    setArrangingOnly(this);
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(0);

    auto *heading = new QLabel(QStringLiteral("Page Not Found"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);

    auto *message = new WrappingLabel(QString::fromStdString(error.text()));
    message->setAlignment(Qt::AlignCenter);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *home = new HomeButton(QStringLiteral("Go to home page"));
    QObject::connect(home, &QPushButton::clicked, &router, [&router] { router.go(QStringLiteral("/")); });

    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(message, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(home, 0, Qt::AlignHCenter);
}

} // namespace corvelle
