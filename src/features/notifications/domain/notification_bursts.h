// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/notifications/domain/active_notifications.h"
#include "features/notifications/domain/notification_rules.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvelle {

/// The desktop's notifications for TDLib's: which desktop notification shows which of TDLib's,
/// and what the desktop is to do as they come, change and go.
///
/// A chat's notifications that come in a burst share one desktop notification: each one within
/// `kBurstWindow` of the chat's previous replaces it (the desktop's id of it), and one that comes
/// while the desktop has yet to answer for the previous waits for that answer, so that it can
/// replace what the answer names. A desktop notification shows the newest of the notifications
/// it stands for. When TDLib withdraws them all (read, deleted), it closes; when TDLib withdraws
/// or changes the one on show, the newest left takes its place without a sound. Also knows which
/// chat each desktop notification stands for. Time is handed in, so that nothing here reads a
/// clock.
class NotificationBursts {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds kBurstWindow{5};
    /// How many desktop notifications are remembered at most (the oldest go first): a desktop
    /// that never says that its notifications closed does not make the memory grow.
    static constexpr std::size_t kRemembered = 256;

    /// A notification to send: `replacesId` is the desktop's id of the one it replaces, or 0.
    /// `ticket` names it in answered().
    struct Outgoing {
        std::uint64_t ticket = 0;
        ChatId chat = 0;
        std::uint32_t replacesId = 0;
        NotificationText text;
        /// Shown without a sound.
        bool silent = false;
        friend bool operator==(const Outgoing &, const Outgoing &) = default;
    };
    /// What the desktop is to do: notifications to send, and the desktop's ids of those to close.
    struct Actions {
        std::vector<Outgoing> send;
        std::vector<std::uint32_t> close;
        friend bool operator==(const Actions &, const Actions &) = default;
    };

    /// A notification of the chat came: what to send now, or nothing while the desktop has yet to
    /// answer for the chat's previous one (the newest then goes with answered()).
    std::optional<Outgoing> add(ChatId chat, NotificationKey key, NotificationText text, bool audible, TimePoint now);

    /// The desktop answered for the notification sent under `ticket` with its id, or failed
    /// (nothing): what to send or close next.
    Actions answered(std::uint64_t ticket, std::optional<std::uint32_t> id);

    /// TDLib withdrew these notifications.
    Actions remove(const std::vector<NotificationKey> &keys);

    /// A notification's words changed: what to send, if it is the one on show.
    std::optional<Outgoing> change(NotificationKey key, NotificationText text);

    /// The chat that a desktop notification shown by us stands for.
    std::optional<ChatId> chatOf(std::uint32_t id) const;

    /// The desktop notification closed (the user dismissed it, say): it is no longer replaced nor
    /// known.
    void closed(std::uint32_t id);

private:
    struct Entry {
        NotificationGroupId group = 0;
        NotificationText text;
        bool audible = true;
    };
    struct Burst {
        ChatId chat = 0;
        /// The desktop's id; 0 until it answered, or when it could not show it.
        std::uint32_t id = 0;
        TimePoint shownAt;
        /// Sent, and the desktop has yet to answer.
        bool waiting = false;
        /// What the desktop shows is no longer the newest: to send again once it answers,
        /// with a sound when a notification came meanwhile.
        bool stale = false;
        bool staleAudible = false;
        /// TDLib's notifications that it stands for, by their ids (which grow with time).
        std::map<NotificationId, Entry> covered;
        NotificationId onShow = 0;
    };

    Burst *_find(std::uint64_t ticket);
    /// Sends the newest of what the burst stands for, replacing what it shows.
    Outgoing _show(std::uint64_t ticket, Burst &burst, bool audible);
    /// After a withdrawal or a change: closes the burst, or shows its newest, as it needs.
    void _refresh(std::uint64_t ticket, Burst &burst, Actions &actions);
    void _forget(std::uint64_t ticket);

    std::uint64_t _nextTicket = 1;
    /// By ticket, oldest first.
    std::map<std::uint64_t, Burst> _bursts;
    /// Each chat's latest burst.
    std::unordered_map<ChatId, std::uint64_t> _latest;
    std::unordered_map<std::uint32_t, std::uint64_t> _byDesktopId;
    std::unordered_map<NotificationId, std::uint64_t> _coveredBy;
};

} // namespace corvelle
