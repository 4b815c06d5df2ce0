// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/async/completer.h"
#include "core/json/json_object.h"
#include "features/telegram/domain/telegram_service.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvelle::testing {

/// A TelegramService that a test drives by hand: it folds the updates the test gives it into its
/// session,
/// records what is submitted and each request to close, and leaves initialize, every request and
/// every sign-in request pending until the test completes or fails them.
class FakeTelegramService final : public TelegramService {
public:
    /// A sign-in request: its name ("submitPhoneNumber", "registerUser", ...) and its texts in
    /// order, the absent ones empty.
    struct Submission {
        std::string operation;
        std::string value;
        std::string value2;
        std::string value3;
        friend bool operator==(const Submission &, const Submission &) = default;
    };

    /// Fails the calls still pending, so that nothing waits for ever on a fake that is gone.
    ~FakeTelegramService() override;

    /// Reads a TDLib update as the bridge does and folds it into the session; one that the
    /// session does not hold is dropped.
    void publish(JsonObject object);
    /// Publishes {"@type": type}.
    void publishType(const std::string &type);

    QCoro::Task<> initialize() override;
    int initializeCalls() const { return _initializeCalls; }
    /// Completes every pending initialize call.
    void completeInitialize();
    void failInitialize(std::exception_ptr error);
    std::size_t pendingInitializeCalls() const { return _pendingInitialize.size(); }

    const std::vector<Submission> &submissions() const { return _submissions; }
    /// Answers the submission of that index: accepted, or rejected with `error`. Each is
    /// answered once; a later answer to the same one is ignored.
    void answerSubmission(std::size_t index, std::exception_ptr error = nullptr);

    std::shared_ptr<SessionStore> session() override { return _session; }
    /// Folds an event into the session, as the bridge does with TDLib's updates.
    void apply(SessionEvent event) { _session->apply(std::move(event)); }

    /// Records the request and leaves it pending until the test answers it: a sign-in request
    /// as a submission (answerSubmission), any other through answerAll and failAll. A
    /// TdlibException given as the failure comes back as the reply's refusal, as from the bridge.
    QCoro::Task<TelegramReply> send(TelegramRequest request) override;
    const std::vector<TelegramRequest> &requests() const { return _requests; }
    /// The requests of one kind, in order.
    template<typename Request>
    std::vector<Request> requestsOf() const
    {
        std::vector<Request> found;
        for (const TelegramRequest &request : _requests)
            if (const auto *one = std::get_if<Request>(&request))
                found.push_back(*one);
        return found;
    }
    /// Answers every pending request of that kind: with `answer`, or with `error`.
    template<typename Request>
    void answerAll(typename Request::Answer answer)
    {
        _answerPending([](const TelegramRequest &r) { return std::holds_alternative<Request>(r); },
                       TelegramAnswer(answer), nullptr);
    }
    template<typename Request>
    void failAll(std::exception_ptr error)
    {
        _answerPending([](const TelegramRequest &r) { return std::holds_alternative<Request>(r); }, TelegramAnswer(),
                       error);
    }
    template<typename Request>
    std::size_t pendingOf() const
    {
        std::size_t count = 0;
        for (const auto &pending : _pendingRequests)
            count += std::holds_alternative<Request>(pending.request) ? 1 : 0;
        return count;
    }

    /// Records the call and answers at once with closeOutcome.
    QCoro::Task<ClientClose> closeClient(std::chrono::milliseconds timeout) override;
    const std::vector<std::chrono::milliseconds> &closeClientCalls() const { return _closeClientCalls; }
    ClientClose closeOutcome = ClientClose::Closed;

private:
    int _initializeCalls = 0;
    std::vector<Completer<std::monostate>> _pendingInitialize;
    QCoro::Task<> _submit(Submission submission);

    std::vector<Submission> _submissions;
    std::vector<Completer<std::monostate>> _submissionAnswers;
    struct PendingRequest {
        TelegramRequest request;
        Completer<TelegramAnswer> answer;
    };
    void _answerPending(const std::function<bool(const TelegramRequest &)> &which, const TelegramAnswer &answer,
                        std::exception_ptr error);
    std::shared_ptr<SessionStore> _session = std::make_shared<SessionStore>();
    std::vector<TelegramRequest> _requests;
    std::vector<PendingRequest> _pendingRequests;
    std::vector<std::chrono::milliseconds> _closeClientCalls;
};

} // namespace corvelle::testing
