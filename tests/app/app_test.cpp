// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"
#include "app/router.h"
#include "features/onboarding/presentation/telegram_auth_screen.h"
#include "features/onboarding/presentation/welcome_screen.h"
#include "support/app_harness.h"

#include <QApplication>
#include <QLabel>
#include <gmock/gmock.h>

namespace corvelle::testing {
namespace {

/// What the window shows: the screen's class, or "not found" with the RouteError's text.
QString shownPage(AppHarness &app)
{
    if (auto *label = app.find<QLabel>(QStringLiteral("Page Not Found"))) {
        Q_UNUSED(label);
        const auto texts = app.visibleTexts();
        return QStringLiteral("not found: ") + texts.value(1);
    }
    for (Screen *screen : app.window->findChildren<Screen *>())
        if (screen->isVisibleTo(app.window.get()) && !qobject_cast<App *>(screen))
            return QString::fromLatin1(screen->metaObject()->className()).remove(QStringLiteral("corvelle::"));
    return QStringLiteral("nothing");
}

TEST(App, OpensOnTheWelcomeScreenWithoutTouchingTdlib)
{
    auto service = std::make_shared<FakeTelegramService>();
    AppHarness app({.service = service});
    EXPECT_EQ(app.window->windowTitle(), "Corvelle");
    EXPECT_EQ(app.router().location(), "/welcome");
    EXPECT_EQ(shownPage(app), "WelcomeScreen");
    EXPECT_EQ(app.serviceCreations, 0) << "TDLib is not loaded before sign-in";
    app.saveScreenshot(QStringLiteral("welcome"));
}

/// What the router's page for its location is: the screen's class, or "not found" with the
/// RouteError's text.
QString pageOf(Router &router)
{
    std::unique_ptr<QWidget> page(router.createPage());
    if (qobject_cast<NotFoundPage *>(page.get())) {
        QStringList texts;
        for (QLabel *label : page->findChildren<QLabel *>())
            texts << label->text();
        return QStringLiteral("not found: ") + texts.value(1);
    }
    return QString::fromLatin1(page->metaObject()->className()).remove(QStringLiteral("corvelle::"));
}

TEST(Router, InitialRoutesAndLocationsResolveExactly)
{
    struct Case {
        QString initialRoute;
        QString location;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"/", "/welcome", "WelcomeScreen"},
        {"", "/welcome", "WelcomeScreen"},
        {"/welcome/", "/welcome", "WelcomeScreen"},
        {"welcome", "/welcome", "WelcomeScreen"},
        {"/welcome?from=test#top", "/welcome?from=test#top", "WelcomeScreen"},
        {"/auth", "/auth", "TelegramAuthScreen"},
        {"/main/", "/main", "MessengerShell"},
        {"/Welcome", "/Welcome", "not found: RouteError: no routes for location: /Welcome"},
        {"/welcome/more", "/welcome/more", "not found: RouteError: no routes for location: /welcome/more"},
        {"/nowhere/", "/nowhere", "not found: RouteError: no routes for location: /nowhere"},
        {"//", "/", "not found: RouteError: no routes for location: /"},
    };
    for (const auto &c : cases) {
        Router router(appRoutes(), c.initialRoute);
        EXPECT_EQ(router.location(), c.location) << "initial route " << c.initialRoute.toStdString();
        EXPECT_EQ(pageOf(router), c.shown) << "initial route " << c.initialRoute.toStdString();
    }
}

TEST(Router, EachScreensOutcomeLeadsWhereTheTableSays)
{
    Router router(appRoutes(), QStringLiteral("/welcome"));
    std::unique_ptr<QWidget> welcome(router.createPage());
    ASSERT_TRUE(qobject_cast<WelcomeScreen *>(welcome.get()));
    Q_EMIT static_cast<WelcomeScreen *>(welcome.get())->continued();
    EXPECT_EQ(router.location(), "/auth");

    std::unique_ptr<QWidget> signIn(router.createPage());
    ASSERT_TRUE(qobject_cast<TelegramAuthScreen *>(signIn.get()));
    Q_EMIT static_cast<TelegramAuthScreen *>(signIn.get())->signedIn();
    EXPECT_EQ(router.location(), "/main");
}

TEST(Router, NormalizationTouchesOnlyThePath)
{
    const QChar loneSurrogate(char16_t(0xD829));
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "/"},
        {"/", "/"},
        {"a/", "/a"},
        {"/a//", "/a/"},
        {"/a/?q=/", "/a?q=/"},
        {"/a#/", "/a#/"},
        {"?/", "/?/"},
        // Not valid UTF-16: the query after the "?" still stays exactly as it is.
        {QStringLiteral("/e?") + loneSurrogate + QStringLiteral("/"),
         QStringLiteral("/e?") + loneSurrogate + QStringLiteral("/")},
        {QStringLiteral("/") + loneSurrogate + QStringLiteral("/#x/"),
         QStringLiteral("/") + loneSurrogate + QStringLiteral("#x/")},
    };
    for (const auto &[location, normalized] : cases)
        EXPECT_EQ(Router::normalizeLocation(location), normalized) << location.toStdString();
}

TEST(App, TheNotFoundPageLeadsToItselfForTheHomeLocation)
{
    AppHarness app({.initialRoute = "/missing"});
    EXPECT_THAT(app.visibleTexts(),
                ::testing::ElementsAre("Page Not Found", "RouteError: no routes for location: /missing"));
    app.saveScreenshot(QStringLiteral("not-found"));
    app.click(QStringLiteral("Go to home page"));
    EXPECT_EQ(app.router().location(), "/");
    EXPECT_THAT(app.visibleTexts(), ::testing::ElementsAre("Page Not Found", "RouteError: no routes for location: /"));
}

TEST(App, TabReachesTheNotFoundPageButtonAndSpaceOrEnterPressesIt)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        AppHarness app({.initialRoute = "/missing"});
        QApplication::setActiveWindow(app.window.get());
        app.settle();
        QTest::keyClick(app.window.get(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), app.find<QAbstractButton>(QStringLiteral("Go to home page")));
        QTest::keyClick(QApplication::focusWidget(), key);
        app.settle();
        EXPECT_EQ(app.router().location(), "/");
    }
}

TEST(App, ContinueWithTelegramReplacesTheWelcomeScreen)
{
    auto service = std::make_shared<FakeTelegramService>();
    AppHarness app({.service = service});
    QPointer<Screen> welcome = app.window->findChild<WelcomeScreen *>();
    app.click(QStringLiteral("Continue with Telegram"));
    EXPECT_EQ(app.router().location(), "/auth");
    EXPECT_NE(shownPage(app), "WelcomeScreen");
    app.settle();
    EXPECT_TRUE(welcome.isNull()) << "the welcome screen is gone, so nothing leads back to it";
}

TEST(WelcomeScreen, TheDescriptionWrapsWhileTitleAndButtonStayCentred)
{
    AppHarness app({.size = QSize(220, 600)});
    auto *title = app.find<QLabel>(QStringLiteral("Corvelle"));
    auto *description = app.find<QLabel>(QStringLiteral("Telegram that helps turn communication into organized work."));
    auto *button = app.find<QAbstractButton>(QStringLiteral("Continue with Telegram"));
    ASSERT_TRUE(title && description && button);
    const int centre = app.window->width() / 2;
    auto centreOf = [&](QWidget *w) { return w->mapTo(app.window.get(), w->rect().center()).x(); };
    EXPECT_NEAR(centreOf(title), centre, 1);
    EXPECT_NEAR(centreOf(button), centre, 1);
    const int lineHeight = description->fontMetrics().lineSpacing();
    EXPECT_GE(description->height(), 2 * lineHeight) << "the description wraps onto further lines";
    EXPECT_TRUE(description->alignment() & Qt::AlignLeft) << "its lines align to the start";
    EXPECT_LE(description->width(), app.window->width() - 48) << "inside the 24-pixel inset";
    app.saveScreenshot(QStringLiteral("welcome-narrow"));

    app.window->resize(800, 600);
    app.settle();
    EXPECT_EQ(description->height(), description->heightForWidth(description->width()));
    EXPECT_LT(description->height(), 2 * lineHeight) << "one line when there is room";
}

} // namespace
} // namespace corvelle::testing
