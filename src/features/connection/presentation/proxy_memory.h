// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/telegram_requests.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace corvelle {

class TelegramService;

/// The program's own copy of the proxies that TDLib keeps. TDLib deletes its database when the
/// user signs out, and the proxies with it, so the client that follows would connect directly;
/// this copy gives them back to it. It lives in memory only: nothing of it is written to disk
/// (TDLib's new client keeps them from then on), and no password or secret in it is ever logged.
class ProxyMemory {
public:
    /// TDLib's list as last read replaces what was kept: added, removed and switched proxies alike.
    void remember(const ProxyList &list) { _proxies = list.proxies; }
    const std::vector<AddedProxy> &proxies() const { return _proxies; }

private:
    std::vector<AddedProxy> _proxies;
};

/// Gives a new client the kept proxies that it lacks (the same server, port and type), and puts
/// the one that was in use in use again, unless the client uses one already. Starts the client
/// if nothing has yet; holds it only while sending. A failure is logged, never raised: the user
/// can still add the proxy by hand.
QCoro::Task<> restoreProxies(std::vector<AddedProxy> kept, std::weak_ptr<TelegramService> client);

} // namespace corvelle
