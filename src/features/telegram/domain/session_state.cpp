// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/domain/session_state.h"

#include <algorithm>
#include <iterator>

namespace corvelle {

namespace {

/// Descending by (order, chat id).
bool comesBefore(const ChatListOrder::Entry &a, const ChatListOrder::Entry &b)
{
    return a.order != b.order ? a.order > b.order : a.chatId > b.chatId;
}

const ChatPosition *positionIn(const std::vector<ChatPosition> &positions, const ChatListRef &list)
{
    for (const ChatPosition &position : positions)
        if (position.list == list)
            return &position;
    return nullptr;
}

/// Gives the chat `positions` in place of the ones it has, moving it in every list concerned.
/// Positions with order 0 are dropped; of two for the same list, the first counts.
void setPositions(SessionState &state, TelegramChatInfo &chat, std::vector<ChatPosition> positions,
                  std::vector<SessionChange> &changes)
{
    std::vector<ChatPosition> kept;
    kept.reserve(positions.size());
    for (ChatPosition &position : positions)
        if (position.order != 0 && !positionIn(kept, position.list))
            kept.push_back(position);

    bool changed = false;
    const auto moveIn = [&](const ChatListRef &list, const ChatPosition *before, const ChatPosition *after) {
        if (before && after && before->order == after->order) {
            changed = changed || before->isPinned != after->isPinned;
            return;
        }
        changed = true;
        ChatListOrder &order = state.lists[list];
        const int from = before ? order.indexOf({before->order, chat.id}) : -1;
        int to = -1;
        if (from >= 0 && after)
            to = order.move(from, {after->order, chat.id});
        else {
            if (from >= 0)
                order.erase(from);
            if (after)
                to = order.insert({after->order, chat.id});
        }
        if (from >= 0 || to >= 0)
            changes.push_back(session_change::ChatMoved{list, chat.id, from, to});
    };
    for (const ChatPosition &before : chat.positions)
        moveIn(before.list, &before, positionIn(kept, before.list));
    for (const ChatPosition &after : kept)
        if (!positionIn(chat.positions, after.list))
            moveIn(after.list, nullptr, &after);
    chat.positions = std::move(kept);
    if (changed)
        changes.push_back(session_change::ChatChanged{chat.id, ChatPositionsField});
}

struct Folder {
    SessionState &state;
    std::vector<SessionChange> &changes;

    TelegramChatInfo *known(ChatId id)
    {
        const auto found = state.chats.find(id);
        return found != state.chats.end() ? &found->second : nullptr;
    }

    void changed(ChatId id, std::uint16_t fields) { changes.push_back(session_change::ChatChanged{id, fields}); }

    /// Lets `set` change a known chat's `field`.
    template<typename Set>
    void update(ChatId id, std::uint16_t field, Set set)
    {
        if (auto *chat = known(id)) {
            set(*chat);
            changed(id, field);
        }
    }

    void operator()(session_event::Authorization &event)
    {
        state.authorization = std::move(event.details);
        changes.push_back(session_change::Authorization{});
    }
    void operator()(session_event::Connection &event)
    {
        state.connection = event.state;
        state.connectionKnown = true;
        changes.push_back(session_change::Connection{});
    }
    void operator()(session_event::User &event)
    {
        const UserId id = event.user.id;
        state.users[id] = std::move(event.user);
        changes.push_back(session_change::User{id});
    }
    void operator()(session_event::Group &event)
    {
        auto &groups = event.group.kind == TelegramGroup::Kind::Basic ? state.basicGroups : state.supergroups;
        TelegramGroup &group = groups[event.group.id];
        // TDLib often knows no supergroup's count but from its full information: an unknown
        // count keeps the one known before.
        const std::int32_t known = group.memberCount;
        group = event.group;
        if (group.memberCount <= 0)
            group.memberCount = known;
        changes.push_back(session_change::Group{group.kind, group.id});
    }
    void operator()(session_event::SupergroupMemberCount &event)
    {
        if (event.memberCount <= 0)
            return;
        TelegramGroup &group = state.supergroups[event.supergroupId];
        group.kind = TelegramGroup::Kind::Supergroup;
        group.id = event.supergroupId;
        group.memberCount = event.memberCount;
        changes.push_back(session_change::Group{group.kind, group.id});
    }
    void operator()(session_event::NewChat &event)
    {
        std::vector<ChatPosition> positions = std::move(event.chat.positions);
        event.chat.positions.clear();
        const ChatId id = event.chat.id;
        const auto [place, added] = state.chats.try_emplace(id);
        TelegramChatInfo &chat = place->second;
        // A chat introduced twice keeps its places until the new ones replace them.
        std::vector<ChatPosition> held = std::move(chat.positions);
        chat = std::move(event.chat);
        chat.positions = std::move(held);
        if (added)
            changes.push_back(session_change::ChatAdded{id});
        setPositions(state, chat, std::move(positions), changes);
        if (!added)
            changed(id, 0xffff);
    }
    void operator()(session_event::ChatTitle &event)
    {
        update(event.chatId, ChatTitleField, [&](TelegramChatInfo &chat) { chat.title = std::move(event.title); });
    }
    void operator()(session_event::ChatPhoto &event)
    {
        update(event.chatId, ChatPhotoField, [&](TelegramChatInfo &chat) { chat.photo = std::move(event.photo); });
    }
    void operator()(session_event::ChatLastMessage &event)
    {
        if (auto *chat = known(event.chatId)) {
            chat->lastMessage = std::move(event.lastMessage);
            setPositions(state, *chat, std::move(event.positions), changes);
            changed(chat->id, ChatLastMessageField);
        }
    }
    void operator()(session_event::ChatPositionChanged &event)
    {
        if (auto *chat = known(event.chatId)) {
            // The one list's place changes; the others stay.
            std::vector<ChatPosition> positions;
            positions.reserve(chat->positions.size() + 1);
            positions.push_back(event.position);
            for (const ChatPosition &position : chat->positions)
                if (position.list != event.position.list)
                    positions.push_back(position);
            setPositions(state, *chat, std::move(positions), changes);
        }
    }
    void operator()(session_event::ChatDraft &event)
    {
        if (auto *chat = known(event.chatId)) {
            chat->draft = std::move(event.draft);
            setPositions(state, *chat, std::move(event.positions), changes);
            changed(chat->id, ChatDraftField);
        }
    }
    void operator()(session_event::ChatReadInbox &event)
    {
        update(event.chatId, ChatUnreadCountField, [&](TelegramChatInfo &chat) {
            chat.lastReadInboxMessageId = event.lastReadInboxMessageId;
            chat.unreadCount = event.unreadCount;
        });
    }
    void operator()(session_event::ChatReadOutbox &event)
    {
        update(event.chatId, ChatReadOutboxField,
               [&](TelegramChatInfo &chat) { chat.lastReadOutboxMessageId = event.lastReadOutboxMessageId; });
    }
    void operator()(session_event::ChatUnreadMentionCount &event)
    {
        update(event.chatId, ChatUnreadMentionCountField,
               [&](TelegramChatInfo &chat) { chat.unreadMentionCount = event.unreadMentionCount; });
    }
    void operator()(session_event::ChatUnreadReactionCount &event)
    {
        update(event.chatId, ChatUnreadReactionCountField,
               [&](TelegramChatInfo &chat) { chat.unreadReactionCount = event.unreadReactionCount; });
    }
    void operator()(session_event::ChatMarkedAsUnread &event)
    {
        update(event.chatId, ChatMarkedAsUnreadField,
               [&](TelegramChatInfo &chat) { chat.isMarkedAsUnread = event.isMarkedAsUnread; });
    }
    void operator()(session_event::ChatNotificationSettingsChanged &event)
    {
        update(event.chatId, ChatNotificationSettingsField,
               [&](TelegramChatInfo &chat) { chat.notificationSettings = event.settings; });
    }
    void operator()(session_event::ScopeNotificationSettings &event)
    {
        state.scopeMuteFor[static_cast<std::size_t>(event.scope)] = event.muteFor;
        changes.push_back(session_change::ScopeNotifications{event.scope});
    }
    void operator()(session_event::File &event)
    {
        const FileId id = event.file.id;
        state.files[id] = std::move(event.file);
        changes.push_back(session_change::File{id});
    }
    void operator()(session_event::UnreadChats &event)
    {
        state.unreadChatCounts[event.list] = event.count;
        changes.push_back(session_change::UnreadChatCount{event.list});
    }
    void operator()(session_event::ChatFolders &event)
    {
        state.chatFolders = std::move(event.folders);
        state.mainChatListPosition = event.mainListPosition;
        changes.push_back(session_change::ChatFolders{});
    }
    void operator()(session_event::NewMessage &event) { message(event.message.chatId, std::move(event)); }
    void operator()(session_event::MessageSendSucceeded &event) { message(event.message.chatId, std::move(event)); }
    void operator()(session_event::MessageSendFailed &event) { message(event.message.chatId, std::move(event)); }
    void operator()(session_event::MessageContentChanged &event) { message(event.chatId, std::move(event)); }
    void operator()(session_event::MessageEdited &event) { message(event.chatId, std::move(event)); }
    void operator()(session_event::MessagesDeleted &event) { message(event.chatId, std::move(event)); }
    void operator()(session_event::MessageTextLengthMax &event)
    {
        if (event.length > 0)
            state.messageTextLengthMax = event.length;
    }
    void operator()(session_event::TermsOfService &event)
    {
        state.termsOfService = std::move(event.terms);
        changes.push_back(session_change::TermsOfService{});
    }
    void operator()(session_event::NotificationGroupChanged &event) { notifications(std::move(event)); }
    void operator()(session_event::ActiveNotifications &event) { notifications(std::move(event)); }
    void operator()(session_event::NotificationChanged &event) { notifications(std::move(event)); }

    /// Hands a change of notifications on to the readers. Not only for chats that TDLib has
    /// introduced: a notification's removal must reach them whatever the session knows.
    void notifications(NotificationEvent event) { changes.push_back(session_change::Notifications{std::move(event)}); }

    /// Hands a message's event on to the readers, for a chat that TDLib has introduced.
    void message(ChatId chatId, MessageEvent event)
    {
        if (known(chatId))
            changes.push_back(session_change::Message{chatId, std::move(event)});
    }
};

} // namespace

int ChatListOrder::indexOf(Entry entry) const
{
    const auto found = std::lower_bound(_entries.begin(), _entries.end(), entry, comesBefore);
    return found != _entries.end() && *found == entry ? static_cast<int>(found - _entries.begin()) : -1;
}

int ChatListOrder::insert(Entry entry)
{
    const auto place = std::lower_bound(_entries.begin(), _entries.end(), entry, comesBefore);
    // The insertion may move the entries: the row is counted from where they are afterwards.
    const auto inserted = _entries.insert(place, entry);
    return static_cast<int>(inserted - _entries.begin());
}

void ChatListOrder::erase(int row)
{
    _entries.erase(_entries.begin() + row);
}

int ChatListOrder::move(int row, Entry entry)
{
    // Only the entries between the old place and the new one shift.
    const auto from = _entries.begin() + row;
    if (comesBefore(entry, *from)) {
        const auto to = std::lower_bound(_entries.begin(), from, entry, comesBefore);
        std::rotate(to, from, from + 1);
        *to = entry;
        return static_cast<int>(to - _entries.begin());
    }
    const auto to = std::lower_bound(from + 1, _entries.end(), entry, comesBefore);
    std::rotate(from, from + 1, to);
    *(to - 1) = entry;
    return static_cast<int>(to - 1 - _entries.begin());
}

const ChatPosition *TelegramChatInfo::positionIn(const ChatListRef &list) const
{
    return corvelle::positionIn(positions, list);
}

const TelegramChatInfo *SessionState::chat(ChatId id) const
{
    const auto found = chats.find(id);
    return found != chats.end() ? &found->second : nullptr;
}

const TelegramUser *SessionState::user(UserId id) const
{
    const auto found = users.find(id);
    return found != users.end() ? &found->second : nullptr;
}

const TelegramGroup *SessionState::groupOf(const TelegramChatInfo &chat) const
{
    const std::unordered_map<std::int64_t, TelegramGroup> *groups = nullptr;
    if (chat.kind == ChatKind::BasicGroup)
        groups = &basicGroups;
    else if (chat.kind == ChatKind::Supergroup || chat.kind == ChatKind::Channel)
        groups = &supergroups;
    if (!groups)
        return nullptr;
    const auto found = groups->find(chat.peerId);
    return found != groups->end() ? &found->second : nullptr;
}

const TelegramFile *SessionState::file(FileId id) const
{
    const auto found = files.find(id);
    return found != files.end() ? &found->second : nullptr;
}

const ChatListOrder &SessionState::list(const ChatListRef &ref) const
{
    static const ChatListOrder empty;
    const auto found = lists.find(ref);
    return found != lists.end() ? found->second : empty;
}

UnreadChatCount SessionState::unreadChats(const ChatListRef &ref) const
{
    const auto found = unreadChatCounts.find(ref);
    return found != unreadChatCounts.end() ? found->second : UnreadChatCount{};
}

bool SessionState::isMuted(const TelegramChatInfo &chat) const
{
    const std::int32_t muteFor = chat.notificationSettings.useDefaultMuteFor
        ? scopeMuteFor[static_cast<std::size_t>(notificationScopeOf(chat.kind))]
        : chat.notificationSettings.muteFor;
    return muteFor > 0;
}

NotificationScope notificationScopeOf(ChatKind kind)
{
    switch (kind) {
    case ChatKind::Private:
    case ChatKind::Secret:
        return NotificationScope::PrivateChats;
    case ChatKind::BasicGroup:
    case ChatKind::Supergroup:
        return NotificationScope::GroupChats;
    case ChatKind::Channel:
        return NotificationScope::ChannelChats;
    }
    return NotificationScope::PrivateChats;
}

void applySessionEvent(SessionState &state, SessionEvent event, std::vector<SessionChange> &changes)
{
    std::visit(Folder{state, changes}, event);
}

} // namespace corvelle
