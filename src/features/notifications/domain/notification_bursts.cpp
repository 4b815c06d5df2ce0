// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/domain/notification_bursts.h"

#include <set>

namespace corvelle {

std::optional<NotificationBursts::Outgoing> NotificationBursts::add(ChatId chat, NotificationKey key,
                                                                    NotificationText text, bool audible, TimePoint now)
{
    const auto latest = _latest.find(chat);
    Burst *burst = latest != _latest.end() ? _find(latest->second) : nullptr;
    const bool inBurst = burst && (burst->waiting || (burst->id != 0 && now - burst->shownAt < kBurstWindow));
    std::uint64_t ticket = inBurst ? latest->second : 0;
    if (!inBurst) {
        ticket = _nextTicket++;
        burst = &_bursts[ticket];
        burst->chat = chat;
        _latest[chat] = ticket;
        if (_bursts.size() > kRemembered)
            _forget(_bursts.begin()->first);
    }
    if (const auto previous = _coveredBy.find(key.id); previous != _coveredBy.end() && previous->second != ticket) {
        if (Burst *other = _find(previous->second))
            other->covered.erase(key.id);
    }
    burst->covered[key.id] = Entry{key.group, std::move(text), audible};
    _coveredBy[key.id] = ticket;
    burst->shownAt = now;
    if (burst->waiting) {
        burst->stale = true;
        burst->staleAudible = burst->staleAudible || audible;
        return std::nullopt;
    }
    return _show(ticket, *burst, audible);
}

NotificationBursts::Actions NotificationBursts::answered(std::uint64_t ticket, std::optional<std::uint32_t> id)
{
    Actions actions;
    Burst *burst = _find(ticket);
    if (!burst || !burst->waiting)
        return actions;
    burst->waiting = false;
    if (id && *id != 0 && *id != burst->id) {
        if (burst->id != 0)
            _byDesktopId.erase(burst->id);
        burst->id = *id;
        _byDesktopId[*id] = ticket;
    }
    if (burst->covered.empty()) {
        // Withdrawn while the desktop was still to answer.
        if (burst->id != 0)
            actions.close.push_back(burst->id);
        _forget(ticket);
        return actions;
    }
    if (burst->stale)
        actions.send.push_back(_show(ticket, *burst, burst->staleAudible));
    else if (burst->id == 0)
        _forget(ticket); // not shown: nothing to replace or close
    return actions;
}

NotificationBursts::Actions NotificationBursts::remove(const std::vector<NotificationKey> &keys)
{
    std::set<std::uint64_t> touched;
    for (const NotificationKey &key : keys) {
        const auto found = _coveredBy.find(key.id);
        if (found == _coveredBy.end())
            continue;
        if (Burst *burst = _find(found->second)) {
            const auto entry = burst->covered.find(key.id);
            if (entry == burst->covered.end() || entry->second.group != key.group)
                continue;
            burst->covered.erase(entry);
            touched.insert(found->second);
        }
        _coveredBy.erase(found);
    }
    Actions actions;
    for (const std::uint64_t ticket : touched) {
        Burst *burst = _find(ticket);
        // An older one going changes nothing that shows.
        if (burst && (burst->covered.empty() || !burst->covered.contains(burst->onShow)))
            _refresh(ticket, *burst, actions);
    }
    return actions;
}

std::optional<NotificationBursts::Outgoing> NotificationBursts::change(NotificationKey key, NotificationText text)
{
    const auto found = _coveredBy.find(key.id);
    if (found == _coveredBy.end())
        return std::nullopt;
    const std::uint64_t ticket = found->second;
    Burst *burst = _find(ticket);
    if (!burst)
        return std::nullopt;
    const auto entry = burst->covered.find(key.id);
    if (entry == burst->covered.end() || entry->second.group != key.group || entry->second.text == text)
        return std::nullopt;
    entry->second.text = std::move(text);
    if (burst->onShow != key.id)
        return std::nullopt;
    Actions actions;
    _refresh(ticket, *burst, actions);
    return actions.send.empty() ? std::nullopt : std::optional(std::move(actions.send.front()));
}

std::optional<ChatId> NotificationBursts::chatOf(std::uint32_t id) const
{
    const auto found = _byDesktopId.find(id);
    if (found == _byDesktopId.end())
        return std::nullopt;
    const auto burst = _bursts.find(found->second);
    return burst != _bursts.end() ? std::optional(burst->second.chat) : std::nullopt;
}

void NotificationBursts::closed(std::uint32_t id)
{
    const auto found = _byDesktopId.find(id);
    if (found == _byDesktopId.end())
        return;
    const std::uint64_t ticket = found->second;
    _byDesktopId.erase(found);
    Burst *burst = _find(ticket);
    if (!burst)
        return;
    if (burst->waiting) {
        // What is on its way replaced the closed one: the desktop's answer names the new one.
        burst->id = 0;
        return;
    }
    _forget(ticket);
}

NotificationBursts::Burst *NotificationBursts::_find(std::uint64_t ticket)
{
    const auto found = _bursts.find(ticket);
    return found != _bursts.end() ? &found->second : nullptr;
}

NotificationBursts::Outgoing NotificationBursts::_show(std::uint64_t ticket, Burst &burst, bool audible)
{
    const auto &[newestId, newest] = *burst.covered.rbegin();
    burst.onShow = newestId;
    burst.waiting = true;
    burst.stale = false;
    burst.staleAudible = false;
    return Outgoing{ticket, burst.chat, burst.id, newest.text, !(audible && newest.audible)};
}

void NotificationBursts::_refresh(std::uint64_t ticket, Burst &burst, Actions &actions)
{
    if (burst.covered.empty()) {
        if (burst.waiting)
            return; // closed once the desktop has answered
        if (burst.id != 0)
            actions.close.push_back(burst.id);
        _forget(ticket);
        return;
    }
    if (burst.waiting) {
        burst.stale = true;
        return;
    }
    // The newest that is left takes the place of what went, quietly: it is not news.
    actions.send.push_back(_show(ticket, burst, false));
}

void NotificationBursts::_forget(std::uint64_t ticket)
{
    const auto found = _bursts.find(ticket);
    if (found == _bursts.end())
        return;
    const Burst &burst = found->second;
    if (burst.id != 0)
        _byDesktopId.erase(burst.id);
    for (const auto &[id, entry] : burst.covered)
        if (const auto covering = _coveredBy.find(id); covering != _coveredBy.end() && covering->second == ticket)
            _coveredBy.erase(covering);
    if (const auto latest = _latest.find(burst.chat); latest != _latest.end() && latest->second == ticket)
        _latest.erase(latest);
    _bursts.erase(found);
}

} // namespace corvelle
