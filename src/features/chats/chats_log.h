// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_types.h"

#include <QLoggingCategory>

#include <string>

namespace corvelle {

/// "corvelle.chats": the chat list: its loads (which list, how many chats) and its failures.
/// Warnings and criticals show; debug and info lines only when turned on, e.g. with
/// QT_LOGGING_RULES="corvelle.chats.debug=true". No secret goes into any of them, at any level.
Q_DECLARE_LOGGING_CATEGORY(lcChats)

/// The list as the log names it: "main", "archive", "folder 3".
std::string chatListName(const ChatListRef &list);

} // namespace corvelle
