// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/notifications/domain/notification_rules.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

namespace corvelle {

/// Keeps a chat's messages that come in a burst from piling up as notifications: each one within
/// `kBurstWindow` of the chat's previous notification replaces it (the desktop's id of it), and
/// one that comes while the desktop has yet to answer for the previous waits for that answer, so
/// that it can replace what the answer names. Also knows which chat each notification that is
/// still shown stands for. Time is handed in, so that nothing here reads a clock.
class NotificationBursts {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds kBurstWindow{5};
    /// How many notifications' chats are remembered at most (the oldest go first): a desktop
    /// that never says that its notifications closed does not make the memory grow.
    static constexpr std::size_t kRemembered = 256;

    /// A notification to send: `replacesId` is the desktop's id of the one it replaces, or 0.
    struct Outgoing {
        ChatId chat = 0;
        std::uint32_t replacesId = 0;
        NotificationText text;
        friend bool operator==(const Outgoing &, const Outgoing &) = default;
    };

    /// A notification of the chat is wanted: what to send now, or nothing while the desktop has
    /// yet to answer for the chat's previous one (the text then goes with answered()). Of texts
    /// that wait, the last one goes.
    std::optional<Outgoing> add(ChatId chat, NotificationText text, TimePoint now);

    /// The desktop answered for the chat's notification with its id, or failed (nothing): what to
    /// send next, if a text waited meanwhile.
    std::optional<Outgoing> answered(ChatId chat, std::optional<std::uint32_t> id);

    /// The chat that a notification shown by us stands for.
    std::optional<ChatId> chatOf(std::uint32_t id) const;

    /// The notification closed: it is no longer replaced nor known.
    void closed(std::uint32_t id);

private:
    struct Burst {
        std::uint32_t id = 0;
        TimePoint shownAt;
        bool waiting = false;
        std::optional<NotificationText> held;
        TimePoint heldAt;
    };
    std::unordered_map<ChatId, Burst> _bursts;
    std::map<std::uint32_t, ChatId> _chats;
};

} // namespace corvelle
