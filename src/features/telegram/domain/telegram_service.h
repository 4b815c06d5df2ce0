#pragma once

#include "core/async/stream.h"
#include "features/telegram/domain/session_store.h"
#include "features/telegram/domain/telegram_requests.h"
#include "features/telegram/domain/telegram_update.h"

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

/// What providers and screens use to reach the Telegram client. Its tasks may outlive it: those
/// who wait on them do not keep the service alive meanwhile, so that work still waiting when the
/// scope goes does not hold the service (and TDLib's client) past the scope's disposal. A task
/// whose service is gone ends without touching it; the bridge's requests end by their own
/// time-outs.
class TelegramService {
public:
    virtual ~TelegramService() = default;

    /// The session as TDLib has reported it: chats, their lists, users and files, and the
    /// authorization and connection states. Made with the service, so it holds every update
    /// from TDLib's first. Shared, so that a view that reads it may outlive the service.
    virtual std::shared_ptr<SessionStore> session() = 0;

    /// Every update published from now on; nothing from before. The session's chat, user and
    /// file updates go to the session alone; the rest (the authorization and connection states
    /// among them) come here.
    virtual Stream<TelegramUpdate> updates() = 0;
    virtual QCoro::Task<> initialize() = 0;

    // Sign-in. Each request completes when TDLib accepts it and fails with a TdlibException when
    // TDLib rejects it (a wrong code, say), so that the screen can say why; what follows an
    // accepted one arrives as authorization updates. TDLib answers only once it has reached
    // Telegram, which without a network can take any time: the wait is long, and one that ends
    // unanswered fails with a TimeoutException. The texts go to TDLib as they are given.

    virtual QCoro::Task<> submitPhoneNumber(std::string phoneNumber) = 0;
    virtual QCoro::Task<> submitAuthCode(std::string code) = 0;
    virtual QCoro::Task<> submitPassword(std::string password) = 0;
    virtual QCoro::Task<> submitEmailAddress(std::string emailAddress) = 0;
    virtual QCoro::Task<> submitEmailCode(std::string code) = 0;
    /// A new account's name, which also accepts the terms of service.
    virtual QCoro::Task<> registerUser(std::string firstName, std::string lastName) = 0;
    /// Asks to sign in by scanning a QR code with a phone that is signed in already.
    virtual QCoro::Task<> requestQrCodeAuthentication() = 0;
    /// Asks for the login code again, the next way that TDLib offers, because the user asked.
    virtual QCoro::Task<> resendAuthenticationCode() = 0;
    /// Asks for a code, sent to the recovery email address, that replaces the password.
    virtual QCoro::Task<> requestPasswordRecovery() = 0;
    /// Signs in with the recovery code, setting a new password (and hint) in place of the lost one.
    virtual QCoro::Task<> recoverPassword(std::string recoveryCode, std::string newPassword, std::string newHint) = 0;

    /// Sends a request and completes with its answer once TDLib has given it, failing with a
    /// TdlibException when TDLib rejects it and with a TimeoutException when no answer comes in
    /// time. What the request brings besides its answer arrives in the session first.
    virtual QCoro::Task<TelegramAnswer> send(TelegramRequest request) = 0;

    /// send() for one kind of request, completing with that request's kind of answer.
    template<typename Request>
    QCoro::Task<typename Request::Answer> request(Request request)
    {
        QCoro::Task<TelegramAnswer> sent = send(std::move(request));
        TelegramAnswer answer = co_await std::move(sent);
        co_return std::get<typename Request::Answer>(std::move(answer));
    }

    /// Asks the client to close, so that what it keeps on disk is left whole, and waits until it
    /// reports itself closed or `timeout` has passed. Sends nothing when there is no client.
    virtual QCoro::Task<ClientClose> closeClient(std::chrono::milliseconds timeout) = 0;
};

} // namespace corvelle
