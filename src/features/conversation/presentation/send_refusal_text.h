// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_types.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <string>

namespace corvelle {

/// Why Telegram refused a message, in words that follow "Not sent: " ("you can't send messages in
/// this chat."); empty for a refusal the program does not tell apart, whose words are TDLib's.
QString sendRefusalPhrase(TelegramRejection rejection);

/// What a failed message shows under its bubble and gives a screen reader: "Not sent: " and why
/// (TDLib's own words for a refusal the program does not tell apart; nothing for one that must
/// not be shown), then, when it may be sent again only later, the time from when it may:
/// `retryAllowedAt`, shown in `zone`.
QString failedMessageText(const SendingState &state, const QDateTime &retryAllowedAt, const QTimeZone &zone);

} // namespace corvelle
