// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/connection/presentation/proxy_memory.h"

#include "core/error/errors.h"
#include "features/connection/connection_log.h"
#include "features/telegram/domain/telegram_service.h"

#include <algorithm>

namespace corvelle {

namespace {

/// Sends `request` on the client, if it is still there, without holding it while waiting.
template<typename Request>
QCoro::Task<typename Request::Answer> sendTo(const std::weak_ptr<TelegramService> &client, Request request)
{
    auto service = client.lock();
    if (!service)
        throw StateError("the Telegram client is gone");
    auto sent = service->request(std::move(request));
    service.reset();
    co_return co_await std::move(sent);
}

} // namespace

QCoro::Task<> restoreProxies(std::vector<AddedProxy> kept, std::weak_ptr<TelegramService> client)
{
    if (kept.empty())
        co_return;
    try {
        {
            auto service = client.lock();
            if (!service)
                co_return;
            QCoro::Task<> started = service->initialize();
            service.reset();
            co_await std::move(started);
        }
        // Each task is held in a local before it is awaited: GCC 12 destroys a temporary that a
        // co_await expression passes to a coroutine twice.
        auto listed = sendTo(client, telegram_request::GetProxies{});
        const ProxyList present = co_await std::move(listed);
        bool anyEnabled = std::ranges::any_of(present.proxies, &AddedProxy::isEnabled);
        int added = 0;
        for (const AddedProxy &proxy : kept) {
            const bool enable = proxy.isEnabled && !anyEnabled;
            const auto there = std::ranges::find(present.proxies, proxy.settings, &AddedProxy::settings);
            if (there == present.proxies.end()) {
                auto adding = sendTo(client, telegram_request::AddProxy{proxy.settings, enable});
                co_await std::move(adding);
                ++added;
            } else if (enable) {
                auto enabling = sendTo(client, telegram_request::EnableProxy{there->id});
                co_await std::move(enabling);
            }
            anyEnabled = anyEnabled || enable;
        }
        qCDebug(lcConnection, "Gave the new client %d of %zu kept proxies", added, kept.size());
    } catch (...) {
        qCWarning(lcConnection, "Could not give the new client the kept proxies: %s",
                  errorText(std::current_exception()).c_str());
    }
}

} // namespace corvelle
