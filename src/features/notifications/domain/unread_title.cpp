// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/domain/unread_title.h"

#include "core/config/application_name.h"

namespace corvelle {

std::string windowTitleFor(const SessionState &state)
{
    std::string title = kApplicationName;
    if (state.authorization.step != AuthorizationStep::Ready)
        return title;
    const std::int32_t unread = state.unreadChats(ChatListRef::main()).unreadUnmutedCount;
    if (unread > 0)
        title += " (" + std::to_string(unread) + ")";
    return title;
}

} // namespace corvelle
