// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/telegram_service.h"

#include <memory>

namespace corvelle {

/// Sends a request whose answer nobody waits for (telling TDLib that a chat opened, marking
/// messages read): it runs as background work, and a failure is only logged, naming `what`.
void sendInBackground(const std::shared_ptr<TelegramService> &service, TelegramRequest request, const char *what);

} // namespace corvelle
