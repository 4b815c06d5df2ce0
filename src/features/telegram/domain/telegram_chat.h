#pragma once

#include "core/json/json_object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelle {

/// One row of the chat list.
struct TelegramChat {
    std::string title;
    std::optional<std::string> lastMessagePreview;
    std::int64_t unreadCount = 0;

    /// Reads TDLib's chat object; raises a TypeError when it does not have the expected form.
    static TelegramChat fromTdlibJson(const JsonObjectView &chat);

    friend bool operator==(const TelegramChat &, const TelegramChat &) = default;

private:
    static std::optional<std::string> _previewOf(const std::optional<JsonObjectView> &lastMessage);
    friend struct TelegramChatTestAccess;
};

/// The chats of one load, in TDLib's order. Shared and never changed once loaded, so two lists
/// are equal only when they are the same load's.
using TelegramChatList = std::shared_ptr<const std::vector<TelegramChat>>;

} // namespace corvelle
