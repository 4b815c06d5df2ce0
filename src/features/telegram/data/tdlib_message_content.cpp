#include "features/telegram/data/tdlib_message_content.h"

#include "features/telegram/domain/lenient_json.h"

namespace corvelle {

MessageContent decodeMessageContent(const Json &content)
{
    MessageContent decoded;
    if (stringAt(&content, "@type") == "messageText") {
        decoded.kind = ContentKind::Text;
        decoded.text = stringAt(objectAt(&content, "text"), "text");
    }
    return decoded;
}

} // namespace corvelle
