// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/conversation_log.h"

namespace corvelle {

Q_LOGGING_CATEGORY(lcConversation, "corvelle.conversation", QtWarningMsg)

} // namespace corvelle
