// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/conversation/presentation/message_body_part_registry.h"

#include "features/conversation/presentation/minithumbnail_body_part.h"
#include "features/conversation/presentation/summary_body_part.h"
#include "features/conversation/presentation/text_body_part.h"

namespace corvelle {

MessageBodyPartRegistry::MessageBodyPartRegistry(std::shared_ptr<const MessageBodyPart> fallback)
    : _fallback(std::move(fallback))
{
}

const MessageBodyPartRegistry &MessageBodyPartRegistry::standard()
{
    static const MessageBodyPartRegistry registry = [] {
        MessageBodyPartRegistry made(std::make_shared<SummaryBodyPart>());
        made.add(ContentKind::Text, std::make_shared<TextBodyPart>());
        const auto minithumbnail = std::make_shared<MinithumbnailBodyPart>();
        made.add(ContentKind::Photo, minithumbnail);
        made.add(ContentKind::Video, minithumbnail);
        return made;
    }();
    return registry;
}

void MessageBodyPartRegistry::add(ContentKind kind, std::shared_ptr<const MessageBodyPart> part)
{
    _parts[kind] = std::move(part);
}

const MessageBodyPart &MessageBodyPartRegistry::partFor(ContentKind kind) const
{
    const auto found = _parts.find(kind);
    return found != _parts.end() ? *found->second : *_fallback;
}

} // namespace corvelle
