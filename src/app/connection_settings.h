// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace corvelle {

class ServiceScope;

/// Opens the connection settings over the window of `from`, on the scope's Telegram service
/// (which starts TDLib if nothing has yet). Brings the one already open forward instead of
/// opening a second. The dialog closes when `from` goes.
void openConnectionSettings(QWidget *from);

/// Reads the proxies of the scope's client into the scope's own copy before the user signs out
/// (TDLib's database, and the proxies in it, go with the session), and gives them to each client
/// that replaces it. Call it before sending "logOut": the read goes out first.
void keepProxiesThroughSignOut(ServiceScope &scope);

} // namespace corvelle
