// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/conversation/presentation/message_body_part.h"

#include <memory>
#include <unordered_map>

namespace corvelle {

/// Which part lays out and paints a message's body, by the message's content kind. A kind with
/// no part of its own gets the fallback, the summary line.
class MessageBodyPartRegistry {
public:
    explicit MessageBodyPartRegistry(std::shared_ptr<const MessageBodyPart> fallback);

    /// The parts that a conversation uses: text, the minithumbnail of photos and videos, and the
    /// summary line for every other kind.
    static const MessageBodyPartRegistry &standard();

    /// Makes `part` the body of messages of `kind`.
    void add(ContentKind kind, std::shared_ptr<const MessageBodyPart> part);
    const MessageBodyPart &partFor(ContentKind kind) const;

private:
    std::shared_ptr<const MessageBodyPart> _fallback;
    std::unordered_map<ContentKind, std::shared_ptr<const MessageBodyPart>> _parts;
};

} // namespace corvelle
