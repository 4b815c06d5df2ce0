// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/domain/notification_bursts.h"

namespace corvelle {

std::optional<NotificationBursts::Outgoing> NotificationBursts::add(ChatId chat, NotificationText text, TimePoint now)
{
    Burst &burst = _bursts[chat];
    if (burst.waiting) {
        burst.held = std::move(text);
        burst.heldAt = now;
        return std::nullopt;
    }
    const bool inBurst = burst.id != 0 && now - burst.shownAt < kBurstWindow;
    burst.waiting = true;
    burst.shownAt = now;
    return Outgoing{chat, inBurst ? burst.id : 0, std::move(text)};
}

std::optional<NotificationBursts::Outgoing> NotificationBursts::answered(ChatId chat, std::optional<std::uint32_t> id)
{
    const auto found = _bursts.find(chat);
    if (found == _bursts.end() || !found->second.waiting)
        return std::nullopt;
    Burst &burst = found->second;
    burst.waiting = false;
    if (id && *id != 0) {
        burst.id = *id;
        _chats[*id] = chat;
        if (_chats.size() > kRemembered)
            _chats.erase(_chats.begin());
    }
    if (!burst.held)
        return std::nullopt;
    NotificationText text = std::move(*burst.held);
    burst.held.reset();
    return add(chat, std::move(text), burst.heldAt);
}

std::optional<ChatId> NotificationBursts::chatOf(std::uint32_t id) const
{
    const auto found = _chats.find(id);
    return found != _chats.end() ? std::optional(found->second) : std::nullopt;
}

void NotificationBursts::closed(std::uint32_t id)
{
    const auto found = _chats.find(id);
    if (found == _chats.end())
        return;
    const auto burst = _bursts.find(found->second);
    if (burst != _bursts.end() && burst->second.id == id)
        burst->second.id = 0;
    _chats.erase(found);
}

} // namespace corvelle
