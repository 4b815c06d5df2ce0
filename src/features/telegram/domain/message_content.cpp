#include "features/telegram/domain/message_content.h"

namespace corvelle {

bool isServiceContent(ContentKind kind)
{
    return kind >= ContentKind::BasicGroupCreated;
}

std::string messagePreview(const MessageContent &content, std::string_view,
                           const std::function<std::string(std::int64_t userId)> &)
{
    if (content.kind == ContentKind::Text)
        return content.text;
    return "Message";
}

} // namespace corvelle
