// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/error/errors.h"
#include "core/scope/provider.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace corvelle {

class Router;

/// One row of the route table: an exact path and the screen it shows. The screen is made for the
/// router that shows it, so that where its outcomes lead can be wired to that router.
struct Route {
    QString path;
    std::function<QWidget *(Router &)> createScreen;
};

/// The router's error for a location that no route matches.
class RouteError : public Error {
public:
    explicit RouteError(const QString &location)
        : Error("no routes for location: " + location.toStdString())
    {
    }
    std::string text() const override { return "RouteError: " + message(); }
    ErrorClass errorClass() const override { return ErrorClass::ProgrammingError; }
};

/// Maps paths to screens. It holds one page at a time: go(location) replaces it, so there is no
/// way back. Paths match exactly, letter case included, after normalisation; query and fragment
/// play no part.
class Router : public QObject {
    Q_OBJECT

public:
    /// `initialRoute` is the host's initial route; "/" (or nothing) starts at "/welcome".
    Router(std::vector<Route> routes, const QString &initialRoute = QStringLiteral("/"));

    /// The location on show.
    const QString &location() const { return _location; }

    /// Replaces the page on show by the one for `location`. Returns at once; the page changes
    /// when the window is next built (locationChanged tells when to rebuild).
    void go(const QString &location);

    /// The page for the current location: its route's screen, or the not-found page.
    QWidget *createPage();

    /// Adds a leading "/" when missing and drops one trailing "/" from a path longer than one
    /// character.
    static QString normalizePath(const QString &path);
    /// The location with its path normalised; query and fragment stay as they are.
    static QString normalizeLocation(const QString &location);

    static QString startLocation(const QString &initialRoute);

Q_SIGNALS:
    void locationChanged();

private:
    const Route *_match(const QString &normalizedLocation) const;

    std::vector<Route> _routes;
    QString _location;
};

/// The program's route table, in order: "/welcome", "/auth", "/main". It is the one place that
/// knows which screen stands behind which path and where each screen's outcome leads: the
/// welcome screen's "Continue with Telegram" to "/auth", the sign-in screen's signing in to
/// "/main", and the signed-in shell's signing out back to "/auth".
std::vector<Route> appRoutes();

/// The router of the window: created on first use with the route table and the host's initial
/// route (a desktop host names none, so it starts at "/welcome").
extern const Provider<std::shared_ptr<Router>> routerProvider;

/// What the window shows for a location that no route matches.
class NotFoundPage : public QWidget {
    Q_OBJECT

public:
    NotFoundPage(const RouteError &error, Router &router);
};

} // namespace corvelle
