// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "features/telegram/domain/session_store.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "features/telegram/domain/telegram_requests.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <string>
#include <variant>

namespace corvelle {

/// What became of the client when it was asked to close.
enum class ClientClose {
    /// There was no client to close: none was started, or the service is disposed already.
    NotStarted,
    /// The client reported itself closed: what it keeps on disk was left whole.
    Closed,
    /// It did not report that in time.
    TimedOut,
};

/// What TDLib made of a request: its answer, or its refusal. TDLib says no with an answer of its
/// own (an "error" object), as ordinary as any other, so the refusal comes back as a value like
/// the answer; only what went wrong around the request (no answer in time, the client gone, an
/// answer the program cannot read) is raised.
using TelegramReply = std::variant<TelegramAnswer, TdlibException>;

/// The answer of `reply`, raising TDLib's refusal: for the callers that handle every failure of
/// a request in one place.
inline TelegramAnswer answerOf(TelegramReply reply)
{
    if (auto *refusal = std::get_if<TdlibException>(&reply))
        throw std::move(*refusal);
    return std::get<TelegramAnswer>(std::move(reply));
}

/// What providers and screens use to reach the Telegram client. Its tasks may outlive it: those
/// who wait on them do not keep the service alive meanwhile, so that work still waiting when the
/// scope goes does not hold the service (and TDLib's client) past the scope's disposal. A task
/// whose service is gone ends without touching it; the bridge's requests end by their own
/// time-outs.
class TelegramService {
public:
    virtual ~TelegramService() = default;

    /// The session as TDLib has reported it: the authorization and connection states, chats,
    /// their lists, users and files. Made with the service, so it holds every update from
    /// TDLib's first, whenever its readers come. Shared, so that a view that reads it may outlive
    /// the service.
    virtual std::shared_ptr<SessionStore> session() = 0;
    virtual QCoro::Task<> initialize() = 0;

    /// Sends a request and completes with TDLib's reply once TDLib has given it: its answer, or its
    /// refusal as a TdlibException value. Fails with a TimeoutException when no answer comes in
    /// time. What the request brings besides its answer arrives in the session first.
    virtual QCoro::Task<TelegramReply> send(TelegramRequest request) = 0;

    /// send() for one kind of request, completing with that request's kind of answer and raising
    /// TDLib's refusal (for the callers that handle every failure of a request in one place).
    template<typename Request>
    QCoro::Task<typename Request::Answer> request(Request request)
    {
        QCoro::Task<TelegramReply> sent = send(std::move(request));
        TelegramReply reply = co_await std::move(sent);
        co_return std::get<typename Request::Answer>(answerOf(std::move(reply)));
    }

    /// request() for a request whose answer only says that TDLib took it (the sign-in's).
    template<typename Request>
    QCoro::Task<> submit(Request request)
    {
        QCoro::Task<typename Request::Answer> sent = this->request(std::move(request));
        co_await std::move(sent);
    }

    /// Asks the client to close, so that what it keeps on disk is left whole, and waits until it
    /// reports itself closed or `timeout` has passed. Sends nothing when there is no client.
    virtual QCoro::Task<ClientClose> closeClient(std::chrono::milliseconds timeout) = 0;
};

} // namespace corvelle
