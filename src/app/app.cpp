// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#include "app/router.h"
#include "core/config/application_name.h"
#include "core/ui/accessibility.h"
#include "core/ui/theme.h"

#include <QApplication>
#include <QShortcut>
#include <QVBoxLayout>

namespace corvelle {

namespace {

/// Shows the router's page and swaps it, with the next frame, when the location changes. The
/// old page goes away with its state and its registrations in the scope.
class RouterView : public QWidget {
public:
    RouterView(std::shared_ptr<Router> router, ServiceScope &scope)
        : _router(std::move(router))
        , _layout(new QVBoxLayout(this))
    {
        _layout->setContentsMargins(0, 0, 0, 0);
        setArrangingOnly(this);
        _showPage();
        connect(_router.get(), &Router::locationChanged, this, [this, &scope] {
            _pending = true;
            scope.requestFrame();
        });
        _frame = scope.onFrame([this] {
            if (std::exchange(_pending, false))
                _showPage();
        });
    }

private:
    void _showPage()
    {
        if (_page) {
            _layout->removeWidget(_page);
            _page->hide();
            _page->deleteLater();
        }
        _page = _router->createPage();
        _layout->addWidget(_page);
        if (isVisible())
            _page->show();
    }

    std::shared_ptr<Router> _router;
    QVBoxLayout *_layout;
    QPointer<QWidget> _page;
    bool _pending = false;
    ScopeSubscription _frame;
};

} // namespace

App::App(QWidget *parent)
    : Screen(parent)
{
    // The look is the application's: Fusion painted from our colour scheme, Material's type.
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        applyTheme(*application);
    // Ctrl+Q closes the window, as its close button does, whatever page is on show.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::WindowShortcut);
    connect(quit, &QShortcut::activated, this, [this] { window()->close(); });
}

QWidget *App::build(BuildContext &context)
{
    auto router = context.watch(routerProvider);
    window()->setWindowTitle(QString::fromLatin1(kApplicationName));
    return new RouterView(std::move(router), context.scope());
}

} // namespace corvelle
