// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/chats/presentation/chat_list_loader.h"

#include "core/async/background_work.h"
#include "core/error/errors.h"
#include "core/scope/retry.h"
#include "features/chats/chats_log.h"

#include <QPointer>

namespace corvelle {

ChatListLoader::ChatListLoader(std::shared_ptr<TelegramService> service, ChatListRef list, Clock &clock,
                               QObject *parent)
    : QObject(parent)
    , _service(std::move(service))
    , _store(_service->session())
    , _list(list)
    , _clock(clock)
{
}

ChatListLoader::~ChatListLoader() = default;

void ChatListLoader::loadMore()
{
    if (_inFlight || _retryTimer || !canLoadMore())
        return;
    _start(_state == State::Loaded ? Kind::Page : Kind::Retried);
}

void ChatListLoader::refresh()
{
    _retryTimer.reset();
    _start(Kind::Retried);
}

void ChatListLoader::_start(Kind kind)
{
    _inFlight = true;
    if (_state == State::NotAsked)
        _setState(State::Loading, nullptr);
    backgroundWork::start(_load(++_generation, kind), "loading chats");
}

QCoro::Task<> ChatListLoader::_load(std::uint64_t generation, Kind kind)
{
    QPointer<ChatListLoader> self(this);
    const int before = _store->state().list(_list).size();
    ChatsLoaded answer = ChatsLoaded::Some;
    std::exception_ptr error;
    try {
        // Sent before the wait, which holds nothing of the service (see TelegramService): an
        // answer that never comes must not keep it.
        QCoro::Task<ChatsLoaded> sent = _service->request(telegram_request::LoadChats{_list, kPageSize});
        answer = co_await std::move(sent);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || generation != _generation)
        co_return;
    _inFlight = false;
    if (error)
        _failed(error, kind);
    else
        _succeeded(answer, before);
}

void ChatListLoader::_succeeded(ChatsLoaded answer, int chatsBefore)
{
    _retries = 0;
    _allLoaded = _allLoaded || answer == ChatsLoaded::All;
    _setState(State::Loaded, nullptr);
    const int chatsNow = _store->state().list(_list).size();
    qCDebug(lcChats, "Loaded the %s list: %d chats, %d before%s", chatListName(_list).c_str(), chatsNow, chatsBefore,
            _allLoaded ? ", all there are" : "");
    Q_EMIT loaded(chatsNow > chatsBefore);
}

void ChatListLoader::_failed(const std::exception_ptr &error, Kind kind)
{
    const QString text = QString::fromStdString(errorText(error));
    qCWarning(lcChats, "Chats of the %s list could not be loaded: %s", chatListName(_list).c_str(),
              qUtf8Printable(text));
    if (kind == Kind::Retried) {
        if (const auto delay = retryDelay(_retries, error)) {
            _retryTimer = _clock.startTimer(*delay, [this] {
                // Destroying the timer from its own callback is allowed (clock.h).
                _retryTimer.reset();
                ++_retries;
                _start(Kind::Retried);
            });
            _setState(State::Loading, nullptr);
        } else {
            _setState(State::Failed, error);
        }
    }
    Q_EMIT loadFailed(text);
}

void ChatListLoader::_setState(State state, std::exception_ptr error)
{
    if (state == _state && error == _error)
        return;
    _state = state;
    _error = std::move(error);
    Q_EMIT stateChanged();
}

} // namespace corvelle
