#include "features/telegram/domain/telegram_chat.h"

namespace corvelle {

TelegramChat TelegramChat::fromTdlibJson(const JsonObjectView &chat)
{
    // Read in this order, so that the first member of the wrong form decides the error.
    chat.requireInt("id");
    std::string title = chat.optionalString("title").value_or("");
    std::optional<std::string> preview = _previewOf(chat.optionalObject("last_message"));
    const std::int64_t unreadCount = chat.optionalInt("unread_count").value_or(0);
    return TelegramChat{std::move(title), std::move(preview), unreadCount};
}

std::optional<std::string> TelegramChat::_previewOf(const std::optional<JsonObjectView> &lastMessage)
{
    if (!lastMessage)
        return std::nullopt;
    const auto content = lastMessage->optionalObject("content");
    if (!content)
        return std::nullopt;
    // Text messages show their text without its formatting; every other kind of content shows
    // TDLib's name for it.
    if (content->typeName() == "messageText") {
        const auto text = content->optionalObject("text");
        if (!text)
            return std::nullopt;
        return text->optionalString("text");
    }
    return content->optionalString("@type");
}

} // namespace corvelle
