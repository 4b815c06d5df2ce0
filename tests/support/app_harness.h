// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/app.h"
#include "app/router.h"
#include "core/ui/screen.h"
#include "features/telegram/application/telegram_providers.h"
#include "support/event_loop.h"
#include "support/fake_telegram_service.h"
#include "support/manual_clock.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <memory>
#include <optional>

namespace corvelle::testing {

/// The application window as the program builds it (the scope with App as its only child),
/// shown on the offscreen platform, with the scope's clock under the test's control. A test
/// may give the host's initial route and put a fake service into the scope.
class AppHarness {
public:
    struct Options {
        QString initialRoute = QStringLiteral("/");
        std::shared_ptr<TelegramService> service;                        // none: the real provider
        std::function<std::shared_ptr<TelegramService>()> createService; // instead of `service`
        QSize size{480, 800};
        /// Called with the scope before the window is first built: for further overrides.
        std::function<void(ServiceScope &)> prepareScope;
    };

    AppHarness()
        : AppHarness(Options{})
    {
    }
    explicit AppHarness(Options options)
    {
        auto scope = std::make_unique<ServiceScope>(clock);
        scope->overrideWith(routerProvider, [route = options.initialRoute](CreationContext &) {
            return std::make_shared<Router>(appRoutes(), route);
        });
        if (options.service && !options.createService)
            options.createService = [service = options.service] { return service; };
        if (options.createService) {
            scope->overrideWith(telegramServiceProvider, [this, create = options.createService](CreationContext &) {
                ++serviceCreations;
                return create();
            });
        }
        if (options.prepareScope)
            options.prepareScope(*scope);
        window = std::make_unique<ScopeHost>(std::move(scope));
        window->setChild(new App);
        window->resize(options.size);
        window->show();
        settle();
    }

    ServiceScope &scope() { return window->scope(); }
    Router &router() { return *scope().read(routerProvider); }

    /// Lets queued work, scope recomputations and rebuilds run.
    void settle() { drainEvents(); }

    /// The visible widget of type W (optionally with the given text or accessible name).
    template<typename W>
    W *find(const QString &text = QString()) const
    {
        for (W *widget : window->findChildren<W *>()) {
            if (!widget->isVisibleTo(window.get()))
                continue;
            if (text.isEmpty() || widget->accessibleName() == text || _textOf(widget) == text)
                return widget;
        }
        return nullptr;
    }

    /// Every visible label's text, in widget order.
    QStringList visibleTexts() const
    {
        QStringList texts;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisibleTo(window.get()) && !label->text().isEmpty())
                texts << label->text();
        return texts;
    }

    void click(const QString &buttonText)
    {
        auto *button = find<QAbstractButton>(buttonText);
        if (!button)
            throw std::runtime_error("no visible button " + buttonText.toStdString());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    /// Saves a picture of the window into the test output folder, when one is named.
    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("CORVELLE_TEST_OUTPUT");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    ManualClock clock;
    int serviceCreations = 0;
    std::unique_ptr<ScopeHost> window;

private:
    template<typename W>
    static QString _textOf(W *widget)
    {
        if constexpr (std::is_base_of_v<QLabel, W> || std::is_base_of_v<QAbstractButton, W>)
            return widget->text();
        else
            return QString();
    }
};

} // namespace corvelle::testing
