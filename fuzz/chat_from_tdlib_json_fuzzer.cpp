// Arbitrary JSON objects as TDLib's chat objects: reading a chat row, and its last message's
// preview, gives a row or a TypeError, nothing else.
#include "core/error/errors.h"
#include "features/telegram/domain/telegram_service.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace corvelle {

struct TelegramChatTestAccess {
    static std::optional<std::string> previewOf(const std::optional<JsonObjectView> &lastMessage)
    {
        return TelegramChat::_previewOf(lastMessage);
    }
};

} // namespace corvelle

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace corvelle;
    std::optional<JsonObject> object;
    try {
        object = JsonObject::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const FormatException &) {
        return 0;
    }
    try {
        const TelegramChat chat = TelegramChat::fromTdlibJson(*object);
        if (chat.title != object->optionalString("title").value_or("")) {
            std::fprintf(stderr, "chat_from_tdlib_json: the title is not the chat's\n");
            std::abort();
        }
    } catch (const TypeError &) {
    }
    // The object itself as a last message, and as a chat's "last_message".
    try {
        (void)TelegramChatTestAccess::previewOf(object->view());
    } catch (const TypeError &) {
    }
    try {
        (void)TelegramChatTestAccess::previewOf(object->optionalObject("last_message"));
    } catch (const TypeError &) {
    }
    return 0;
}
