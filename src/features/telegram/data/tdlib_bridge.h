// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/async/stream.h"
#include "core/config/telegram_api_credentials.h"
#include "core/scope/clock.h"
#include "features/telegram/data/tdjson_ffi_bindings.h"
#include "features/telegram/data/tdlib_inbox.h"
#include "features/telegram/data/tdlib_request_correlator.h"
#include "features/telegram/data/tdlib_request_deadlines.h"
#include "features/telegram/data/telegram_update.h"
#include "features/telegram/domain/telegram_service.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace corvelle {

/// The program's one connection to TDLib. It loads the library, owns the single TDLib client,
/// runs the receive loop on a thread of its own, and turns everything TDLib sends into either
/// the answer to a waiting request, an event of the session store, or a TelegramUpdate on its
/// update stream. It answers TDLib's
/// request for start-up parameters by itself. Everything but the receive loop runs on the main
/// thread.
class TdlibBridge final : public TelegramService {
public:
    /// Loads TDLib (see TdjsonFfiBindings) with the credentials the program was built with.
    /// Creates no client, starts no thread and sends nothing. Requests time out on `clock`,
    /// which must outlive every request that waits.
    explicit TdlibBridge(Clock &clock = realClock());
    /// The same with other credentials, or none; for tests.
    explicit TdlibBridge(std::optional<TelegramApiCredentials> credentials, Clock &clock = realClock());
    /// Stops the receive thread and waits for it, which takes at most one receive time-out.
    ~TdlibBridge() override;

    TdlibBridge(const TdlibBridge &) = delete;
    TdlibBridge &operator=(const TdlibBridge &) = delete;

    std::shared_ptr<SessionStore> session() override { return _session; }
    /// TDLib's objects that neither answer a request nor concern the session (options, say, and
    /// answers that came after their request's time-out), from now on; nothing from before.
    Stream<TelegramUpdate> updates();
    /// Creates the TDLib client and starts the receive thread. Completes at once when that is
    /// done already.
    QCoro::Task<> initialize() override;
    QCoro::Task<TelegramReply> send(TelegramRequest request) override;

    /// Stops receiving: the receive thread stops once its current receive call returns, objects
    /// not yet handled are dropped, and the update stream ends. Waiting requests end at once
    /// with TDLib's "Request aborted" (500). Completes when every subscriber has been handed the
    /// end of the stream.
    QCoro::Task<> dispose();

    /// Asks TDLib to close the client, so that its database is left whole, and waits until TDLib
    /// reports "authorizationStateClosed" or `timeout` has passed. Does nothing, and gives
    /// NotStarted, before `initialize` or after `dispose`.
    QCoro::Task<ClientClose> closeClient(std::chrono::milliseconds timeout) override;

    /// Whether `initialize` has started the TDLib client and the receive thread.
    bool isInitialized() const { return _receiveThread.has_value(); }

    static constexpr double kReceiveTimeoutSeconds = 2.0;

private:
    friend class TdlibBridgeTestAccess;

    /// What becomes of an "error" answer: raised as a TdlibException, or returned as it came.
    enum class AnswerErrors { Raised, Returned };
    /// Tags `request` with a fresh "@extra", sends it and waits at most `timeout` for its answer;
    /// without a `timeout`, until TDLib answers, the client closes or the bridge is disposed.
    /// An "error" answer fails the result with a TdlibException, or is the result (`errors`).
    /// Raises the state error at the call, before anything is registered, when the bridge is not
    /// initialized.
    QCoro::Task<JsonObject> _sendForResult(const JsonObject &request,
                                           std::optional<std::chrono::milliseconds> timeout = kTdlibRequestTimeout,
                                           AnswerErrors errors = AnswerErrors::Raised);
    /// Asks the receive thread to stop once its current receive call returns and drops what it
    /// has posted and not yet handled; waits for nothing.
    void _stopReceiving();
    void _requireInitialized() const;
    void _handleInboxObject(JsonObject object);
    /// Answers TDLib's request for its start-up parameters; a refusal of them becomes the
    /// session's StartRefused.
    void _sendTdlibParameters();
    /// Has TDLib send its notification updates (updateNotificationGroup and the like), which it
    /// sends only once told how many groups to keep; once for the client, when it is signed in.
    void _askForNotifications();
    static void _receiveLoop(std::stop_token stop, TdlibInbox::Sender inbox);

    std::optional<TelegramApiCredentials> _credentials;
    TdjsonFfiBindings _bindings;
    std::shared_ptr<SessionStore> _session = std::make_shared<SessionStore>();
    BroadcastChannel<TelegramUpdate> _updates;
    std::shared_ptr<TdlibRequestCorrelator> _correlator;
    std::shared_ptr<TdlibRequestDeadlines> _deadlines;
    std::optional<int> _clientId;
    /// TDLib reported the client closed: requests end at once, unsent.
    bool _clientClosed = false;
    /// The notification option went to TDLib already.
    bool _notificationsAsked = false;
    std::optional<std::jthread> _receiveThread;
    std::shared_ptr<TdlibInbox> _receivePort;
    /// Queued calls to the bridge run against this object, so none runs once the bridge is gone.
    QObject _context;
};

} // namespace corvelle
