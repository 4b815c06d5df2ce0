// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/chats_log.h"

namespace corvelle {

Q_LOGGING_CATEGORY(lcChats, "corvelle.chats", QtWarningMsg)

std::string chatListName(const ChatListRef &list)
{
    switch (list.kind) {
    case ChatListKind::Main:
        return "main";
    case ChatListKind::Archive:
        return "archive";
    case ChatListKind::Folder:
        break;
    }
    return "folder " + std::to_string(list.folderId);
}

} // namespace corvelle
