// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/connection_settings.h"

#include "app/app_log.h"
#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/ui/screen.h"
#include "features/connection/presentation/connection_settings_dialog.h"
#include "features/connection/presentation/proxy_memory.h"
#include "features/telegram/application/telegram_providers.h"

#include <QWidget>

namespace corvelle {

namespace {

/// The scope's copy of the proxies, and its watch on the scope's client: it outlives the
/// clients, as it depends on nothing.
struct KeptProxies {
    std::shared_ptr<ProxyMemory> memory = std::make_shared<ProxyMemory>();
    ScopeSubscription following;
};

const Provider<std::shared_ptr<KeptProxies>> keptProxiesProvider{
    [](CreationContext &) { return std::make_shared<KeptProxies>(); }};

/// The scope's copy, following the scope's client from now on: each client that replaces the
/// current one gets the proxies kept by then.
std::shared_ptr<ProxyMemory> followedProxyMemory(ServiceScope &scope)
{
    const auto kept = scope.read(keptProxiesProvider);
    if (!kept->following) {
        kept->following = scope.listen(
            telegramServiceProvider,
            [memory = std::weak_ptr<ProxyMemory>(kept->memory)](const std::shared_ptr<TelegramService> &previous,
                                                                const std::shared_ptr<TelegramService> &next) {
                const auto proxies = memory.lock();
                if (proxies && next && next != previous)
                    backgroundWork::start(restoreProxies(proxies->proxies(), next), "giving back the proxies");
            });
    }
    return kept->memory;
}

QCoro::Task<> rememberAnswer(QCoro::Task<ProxyList> sent, std::weak_ptr<ProxyMemory> memory)
{
    try {
        const ProxyList list = co_await std::move(sent);
        if (const auto kept = memory.lock())
            kept->remember(list);
    } catch (...) {
        // What the dialog read last stays kept.
        qCWarning(lcApp, "Could not read the proxies before signing out: %s",
                  errorText(std::current_exception()).c_str());
    }
}

} // namespace

void openConnectionSettings(QWidget *from)
{
    QWidget *window = from->window();
    if (auto *open = window->findChild<ConnectionSettingsDialog *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    ServiceScope &scope = ScopeHost::scopeOf(from);
    auto memory = followedProxyMemory(scope);
    auto *dialog = new ConnectionSettingsDialog(scope.read(telegramServiceProvider), window, std::move(memory));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog speaks to the client of the screen that opened it: when that screen goes (the
    // session ended, and the sign-in starts over on a new client), so does the dialog.
    QObject::connect(from, &QObject::destroyed, dialog, &QWidget::close);
    dialog->open();
}

void keepProxiesThroughSignOut(ServiceScope &scope)
{
    const auto memory = followedProxyMemory(scope);
    const auto service = scope.read(telegramServiceProvider);
    backgroundWork::start(rememberAnswer(service->request(telegram_request::GetProxies{}), memory),
                          "reading the proxies before signing out");
}

} // namespace corvelle
