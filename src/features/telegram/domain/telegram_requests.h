#pragma once

#include "features/telegram/domain/session_types.h"

#include <variant>

namespace corvelle {

// The requests that the program sends TDLib beyond signing in, as values. Each says what its
// answer is; the data side (tdlib_requests.h) is the one place that writes them in TDLib's terms
// and reads their answers. A new request is a type here, a line in TelegramRequest and
// TelegramAnswer, and its writing and reading there.

/// What became of a request to load more chats of a list.
enum class ChatsLoaded {
    /// More chats came (through the session's updates); there may be more still.
    Some,
    /// Every chat of the list is loaded already.
    All,
};

/// The answer of a request that only says TDLib took it.
struct Accepted {
    friend bool operator==(const Accepted &, const Accepted &) = default;
};

namespace telegram_request {

/// Loads up to `limit` more chats of a list; they arrive as the session's chat updates before
/// the answer.
struct LoadChats {
    ChatListRef list;
    int limit = 100;
    using Answer = ChatsLoaded;
};

/// Starts downloading a file; its progress and its place on disk arrive as file updates.
struct DownloadFile {
    FileId fileId = 0;
    /// 1 to 32: a higher one is downloaded first.
    int priority = 1;
    using Answer = Accepted;
};

} // namespace telegram_request

using TelegramRequest = std::variant<telegram_request::LoadChats, telegram_request::DownloadFile>;
using TelegramAnswer = std::variant<Accepted, ChatsLoaded>;

} // namespace corvelle
