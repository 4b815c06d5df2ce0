// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/scope/clock.h"
#include "features/telegram/domain/telegram_service.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <exception>
#include <memory>

namespace corvelle {

/// How far one chat list (the main list, the archive or a folder) is loaded from TDLib, and its
/// loads: "loadChats", a page at a time, one load on its way at most. TDLib sends a page's chats
/// as updates, which the session store folds in, and then answers; its "all loaded" (a 404, read
/// as ChatsLoaded::All) ends the loading for good.
///
/// A failed first page, and a failed refresh, are retried by the scope's retry rule (retry.h) on
/// the given clock, and the loader counts as loading meanwhile; once the rule gives up it has
/// failed, and only a refresh asks again. A failed later page changes nothing but is reported
/// (loadFailed); the next loadMore asks again.
class ChatListLoader : public QObject {
    Q_OBJECT

public:
    /// How many chats one load asks for.
    static constexpr int kPageSize = 50;

    enum class State : std::uint8_t {
        NotAsked, ///< nothing asked for yet
        Loading,  ///< the first page is on its way, or a failed load waits for its retry
        Loaded,   ///< a load has succeeded
        Failed,   ///< loads failed and are not retried: error() says why
    };

    ChatListLoader(std::shared_ptr<TelegramService> service, ChatListRef list, Clock &clock, QObject *parent = nullptr);
    ~ChatListLoader() override;

    State state() const { return _state; }
    /// Why the loader failed (State::Failed); null otherwise.
    std::exception_ptr error() const { return _state == State::Failed ? _error : nullptr; }
    /// Whether TDLib has said that every chat of the list is there.
    bool allLoaded() const { return _allLoaded; }
    /// Whether a load is on its way.
    bool isLoading() const { return _inFlight; }
    /// Whether loadMore may ask for more: TDLib may have more, and the loads have not failed.
    bool canLoadMore() const { return !_allLoaded && _state != State::Failed; }

    /// Asks for the next page, unless a load is on its way, a failed one waits for its retry, or
    /// canLoadMore() says no.
    void loadMore();
    /// Asks TDLib again, even when it has no more or the loads failed. A load on its way is
    /// superseded: its answer is ignored. What the loader shows (loaded, failed) stays until the
    /// new load's outcome.
    void refresh();

Q_SIGNALS:
    /// The state, or the error of a failed state, changed.
    void stateChanged();
    /// A load succeeded; `grew` when the list holds more chats than before it.
    void loaded(bool grew);
    /// A load failed (whether or not it is retried, or the state changes).
    void loadFailed(const QString &text);

private:
    /// How a load's failure is handled: by the retry rule (the first page, a refresh), or only
    /// reported (a later page).
    enum class Kind : std::uint8_t { Retried, Page };

    void _start(Kind kind);
    QCoro::Task<> _load(std::uint64_t generation, Kind kind);
    void _succeeded(ChatsLoaded answer, int chatsBefore);
    void _failed(const std::exception_ptr &error, Kind kind);
    void _setState(State state, std::exception_ptr error);

    std::shared_ptr<TelegramService> _service;
    std::shared_ptr<SessionStore> _store;
    ChatListRef _list;
    Clock &_clock;
    State _state = State::NotAsked;
    std::exception_ptr _error;
    bool _allLoaded = false;
    bool _inFlight = false;
    /// Grows with each load started: an answer for an earlier one is ignored.
    std::uint64_t _generation = 0;
    /// How many times in a row a failed load has been retried.
    int _retries = 0;
    std::unique_ptr<ClockTimer> _retryTimer;
};

} // namespace corvelle
