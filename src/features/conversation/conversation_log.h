// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

namespace corvelle {

/// "corvelle.conversation": one chat's messages: the chat opened, the pages of history loaded (by
/// count), the failures. Never a message's text.
/// Warnings and criticals show; debug and info lines only when turned on, e.g. with
/// QT_LOGGING_RULES="corvelle.conversation.debug=true". No secret goes into any of them, at any level.
Q_DECLARE_LOGGING_CATEGORY(lcConversation)

} // namespace corvelle
