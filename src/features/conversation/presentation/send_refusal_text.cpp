// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/send_refusal_text.h"

namespace corvelle {

QString sendRefusalPhrase(TelegramRejection rejection)
{
    switch (rejection) {
    case TelegramRejection::WriteForbidden:
        return QStringLiteral("you can't send messages in this chat.");
    case TelegramRejection::MessageTooLong:
        return QStringLiteral("the message is too long.");
    case TelegramRejection::UserBlocked:
        return QStringLiteral("this user has blocked you, or you have blocked them.");
    case TelegramRejection::SlowMode:
        return QStringLiteral("slow mode is on in this chat.");
    case TelegramRejection::FloodWait:
        return QStringLiteral("too many messages in a short time.");
    case TelegramRejection::PremiumRequired:
        return QStringLiteral("this needs Telegram Premium.");
    default:
        return {};
    }
}

QString failedMessageText(const SendingState &state, const QDateTime &retryAllowedAt, const QTimeZone &zone)
{
    if (state.kind != SendingState::Kind::Failed)
        return {};
    QString why = sendRefusalPhrase(state.rejection);
    if (why.isEmpty() && state.requiredPaidStarCount > 0)
        why = state.requiredPaidStarCount == 1
            ? QStringLiteral("each message to this chat costs 1 Star.")
            : QStringLiteral("each message to this chat costs %1 Stars.").arg(state.requiredPaidStarCount);
    if (why.isEmpty() && state.rejection != TelegramRejection::NotToBeShown)
        why = QString::fromStdString(state.errorMessage).trimmed();
    QString text = why.isEmpty() ? QStringLiteral("Not sent.") : QStringLiteral("Not sent: ") + why;
    if (state.canResendAsIs() && retryAllowedAt.isValid())
        text += QStringLiteral(" Can be sent again at %1.").arg(retryAllowedAt.toTimeZone(zone).toString(u"HH:mm:ss"));
    return text;
}

} // namespace corvelle
