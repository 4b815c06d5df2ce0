// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace corvelle {

/// Opens the connection settings over the window of `from`, on the scope's Telegram service
/// (which starts TDLib if nothing has yet). Brings the one already open forward instead of
/// opening a second. The dialog closes when `from` goes.
void openConnectionSettings(QWidget *from);

} // namespace corvelle
