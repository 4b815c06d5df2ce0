// SPDX-License-Identifier: GPL-3.0-or-later
// How ConversationModel loads a chat's history from TDLib: the newest messages back to the first
// unread one, the messages around one asked for, and older and newer pages as the reader moves.
#include "features/conversation/presentation/conversation_model.h"

#include "core/error/errors.h"
#include "features/conversation/conversation_log.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace corvelle {

QCoro::Task<std::optional<MessageList>> ConversationModel::_history(MessageId from, int offset, int limit)
{
    std::optional<MessageList> page;
    try {
        // Sent before the wait, which holds nothing of the service (see TelegramService).
        QCoro::Task<MessageList> sent =
            _service->request(telegram_request::GetChatHistory{_chatId, from, offset, limit});
        page = co_await std::move(sent);
        qCDebug(lcConversation, "History of chat %lld from message %lld at %d: %zu messages",
                static_cast<long long>(_chatId), static_cast<long long>(from), offset, page->messages.size());
    } catch (...) {
        qCWarning(lcConversation, "A chat's history could not be loaded: %s",
                  errorText(std::current_exception()).c_str());
    }
    co_return page;
}

QCoro::Task<> ConversationModel::loadInitial(int wanted)
{
    if (_initialLoaded || _loading)
        co_return;
    _initialLoaded = true;
    QPointer<ConversationModel> self(this);
    const int gathered = co_await _walkBack(wanted, true);
    if (!self)
        co_return;
    _markFirstUnread();
    Q_EMIT olderLoaded(gathered);
}

void ConversationModel::_markFirstUnread()
{
    // "Unread messages" stands above the first incoming message after the last one read, when
    // the rows reach back to the last one read (or the history's beginning). Once.
    if (_lastReadAtOpen == 0 || firstUnreadRow() >= 0)
        return;
    for (std::size_t row = 0; row < _rows.size(); ++row) {
        const TelegramMessage &message = _rows[row]->message;
        if (message.id > _lastReadAtOpen && !message.isOutgoing && !_rows[row]->isService) {
            if (row > 0 || _reachedStart || _rows.front()->message.id <= _lastReadAtOpen) {
                _rows[row]->unreadLineAbove = true;
                _refreshDateLine(int(row));
                _rowChanged(int(row));
            }
            return;
        }
    }
}

QCoro::Task<> ConversationModel::_resume()
{
    if (_loading || !_unfinished)
        co_return;
    const Unfinished left = *std::exchange(_unfinished, std::nullopt);
    QPointer<ConversationModel> self(this);
    qCDebug(lcConversation, "Loading the history of chat %lld again", static_cast<long long>(_chatId));
    const int gathered = co_await _walkBack(std::max(left.wanted, 1), left.toFirstUnread);
    if (!self)
        co_return;
    if (left.toFirstUnread)
        _markFirstUnread();
    Q_EMIT olderLoaded(gathered);
}

QCoro::Task<> ConversationModel::loadAround(MessageId target, int wanted)
{
    if (_initialLoaded || _loading)
        co_return;
    _initialLoaded = true;
    _loading = true;
    _reachedEnd = false;
    QPointer<ConversationModel> self(this);
    // TDLib gives at most 99 newer messages with the target and those before it.
    const int newer = std::clamp(wanted, 1, kPageSize / 2);
    std::optional<MessageList> page = co_await _history(target, -newer, kPageSize);
    if (!self)
        co_return;
    _loading = false;
    const int added = page ? _merge(std::move(page->messages), _store->state()) : 0;
    if (added == 0) {
        // Nothing there (the message went, or the history could not be read): the newest, then.
        qCDebug(lcConversation, "Nothing around message %lld of chat %lld; opening at the newest",
                static_cast<long long>(target), static_cast<long long>(_chatId));
        _reachedEnd = true;
        _initialLoaded = false;
        co_await loadInitial(wanted);
        co_return;
    }
    _reachedEnd = _holdsNewest();
    // TDLib may answer with fewer than asked: fill each side to `wanted`.
    const auto before =
        std::count_if(_rows.begin(), _rows.end(), [&](const auto &row) { return row->message.id < target; });
    int gathered = added;
    if (before < wanted)
        gathered += co_await _walkBack(wanted - int(before), false);
    if (!self)
        co_return;
    const auto after =
        std::count_if(_rows.begin(), _rows.end(), [&](const auto &row) { return row->message.id > target; });
    if (!_reachedEnd && after < wanted)
        gathered += co_await _walkForward(wanted - int(after));
    if (!self)
        co_return;
    _markFirstUnread();
    Q_EMIT olderLoaded(gathered);
}

QCoro::Task<> ConversationModel::loadNewer(int wanted)
{
    if (_loading || _reachedEnd || !_initialLoaded)
        co_return;
    QPointer<ConversationModel> self(this);
    const int gathered = co_await _walkForward(wanted);
    if (self)
        Q_EMIT newerLoaded(gathered);
}

QCoro::Task<> ConversationModel::reloadNewest(int wanted)
{
    if (_loading || _reachedEnd)
        co_return;
    QPointer<ConversationModel> self(this);
    beginResetModel();
    _rows.clear();
    endResetModel();
    _reachedStart = false;
    _reachedEnd = true;
    const int gathered = co_await _walkBack(wanted, false);
    if (self)
        Q_EMIT olderLoaded(gathered);
}

bool ConversationModel::_holdsNewest() const
{
    const TelegramChatInfo *chat = _store->state().chat(_chatId);
    return chat && chat->lastMessage && !_rows.empty() && _rows.back()->message.id >= chat->lastMessage->id;
}

QCoro::Task<int> ConversationModel::_walkForward(int wanted)
{
    _loading = true;
    QPointer<ConversationModel> self(this);
    int gathered = 0;
    while (!_reachedEnd && !_rows.empty()) {
        // The newer messages and the newest row itself, which is already here.
        const MessageId from = _rows.back()->message.id;
        std::optional<MessageList> page = co_await _history(from, -(kPageSize - 1), kPageSize);
        if (!self)
            co_return gathered;
        if (!page)
            break;
        const int added = _merge(std::move(page->messages), _store->state());
        gathered += added;
        if (added == 0 || _holdsNewest())
            _reachedEnd = true;
        if (gathered >= wanted)
            break;
    }
    _loading = false;
    co_return gathered;
}

QCoro::Task<> ConversationModel::loadOlder(int wanted)
{
    if (_loading || _reachedStart || !_initialLoaded)
        co_return;
    QPointer<ConversationModel> self(this);
    const int gathered = co_await _walkBack(wanted, false);
    if (self)
        Q_EMIT olderLoaded(gathered);
}

QCoro::Task<int> ConversationModel::_walkBack(int wanted, bool toFirstUnread)
{
    // TDLib answers the first asks from what it holds, often a message or two: ask again from the
    // oldest received until enough are there, or the beginning (an answer with nothing new).
    _loading = true;
    _unfinished.reset();
    QPointer<ConversationModel> self(this);
    int gathered = 0;
    while (true) {
        const MessageId from = _rows.empty() ? 0 : _rows.front()->message.id;
        std::optional<MessageList> page = co_await _history(from);
        if (!self)
            co_return gathered;
        if (!page) {
            _unfinished = Unfinished{wanted - gathered, toFirstUnread};
            break;
        }
        const int added = _merge(std::move(page->messages), _store->state());
        gathered += added;
        if (added == 0) {
            _reachedStart = true;
            break;
        }
        const bool unreadReached =
            !toFirstUnread || _lastReadAtOpen == 0 || _rows.front()->message.id <= _lastReadAtOpen;
        if (gathered >= wanted && (unreadReached || gathered >= kUnreadSearchLimit))
            break;
    }
    _loading = false;
    co_return gathered;
}

} // namespace corvelle
