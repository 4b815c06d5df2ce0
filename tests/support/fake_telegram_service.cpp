// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_telegram_service.h"

#include "core/error/errors.h"
#include "features/telegram/data/tdlib_session_decode.h"

#include <optional>
#include <utility>

namespace corvelle::testing {

namespace {
// Each waits on a completer of its own and touches nothing of the fake once resumed, so a call
// that ends after the fake is gone is harmless.
QCoro::Task<> waitFor(Completer<std::monostate> completer)
{
    co_await completer;
}

QCoro::Task<TelegramAnswer> waitFor(Completer<TelegramAnswer> completer)
{
    co_return co_await completer;
}
} // namespace

FakeTelegramService::~FakeTelegramService()
{
    const auto gone = std::make_exception_ptr(StateError("The fake Telegram service is gone."));
    failInitialize(gone);
    _answerPending([](const TelegramRequest &) { return true; }, TelegramAnswer(), gone);
    for (auto &answer : _submissionAnswers)
        answer.completeError(gone);
}

void FakeTelegramService::publish(JsonObject object)
{
    if (auto event = decodeSessionEvent(object))
        _session->apply(std::move(*event));
}

void FakeTelegramService::publishType(const std::string &type)
{
    JsonObject object;
    object.set("@type", type);
    publish(std::move(object));
}

QCoro::Task<> FakeTelegramService::initialize()
{
    ++_initializeCalls;
    _pendingInitialize.emplace_back();
    return waitFor(_pendingInitialize.back());
}

void FakeTelegramService::completeInitialize()
{
    for (auto &completer : std::exchange(_pendingInitialize, {}))
        completer.complete(std::monostate{});
}

void FakeTelegramService::failInitialize(std::exception_ptr error)
{
    for (auto &completer : std::exchange(_pendingInitialize, {}))
        completer.completeError(error);
}

QCoro::Task<> FakeTelegramService::_submit(Submission submission)
{
    _submissions.push_back(std::move(submission));
    _submissionAnswers.emplace_back();
    return waitFor(_submissionAnswers.back());
}

void FakeTelegramService::answerSubmission(std::size_t index, std::exception_ptr error)
{
    Completer<std::monostate> &answer = _submissionAnswers.at(index);
    if (error)
        answer.completeError(std::move(error));
    else
        answer.complete(std::monostate{});
}

namespace {

/// The sign-in request as the submission that tests read; nothing for other requests.
std::optional<FakeTelegramService::Submission> submissionOf(const TelegramRequest &request)
{
    using namespace telegram_request;
    using S = FakeTelegramService::Submission;
    if (const auto *r = std::get_if<SetPhoneNumber>(&request))
        return S{"submitPhoneNumber", r->phoneNumber};
    if (const auto *r = std::get_if<CheckCode>(&request))
        return S{"submitAuthCode", r->code};
    if (const auto *r = std::get_if<CheckPassword>(&request))
        return S{"submitPassword", r->password};
    if (const auto *r = std::get_if<SetEmailAddress>(&request))
        return S{"submitEmailAddress", r->emailAddress};
    if (const auto *r = std::get_if<CheckEmailCode>(&request))
        return S{"submitEmailCode", r->code};
    if (const auto *r = std::get_if<RegisterUser>(&request))
        return S{"registerUser", r->firstName, r->lastName};
    if (std::holds_alternative<RequestQrCode>(request))
        return S{"requestQrCodeAuthentication"};
    if (std::holds_alternative<ResendCode>(request))
        return S{"resendAuthenticationCode"};
    if (std::holds_alternative<ResetEmailAddress>(request))
        return S{"resetAuthenticationEmailAddress"};
    if (std::holds_alternative<RequestPasswordRecovery>(request))
        return S{"requestPasswordRecovery"};
    if (const auto *r = std::get_if<RecoverPassword>(&request))
        return S{"recoverPassword", r->recoveryCode, r->newPassword, r->newHint};
    return std::nullopt;
}

/// The reply to a request answered through `answered`: TDLib's refusal as a value, as the bridge
/// gives it; any other failure raised.
QCoro::Task<TelegramReply> replyOf(QCoro::Task<TelegramAnswer> answered)
{
    try {
        TelegramAnswer answer = co_await std::move(answered);
        co_return std::move(answer);
    } catch (const TdlibException &refusal) {
        co_return refusal;
    }
}

QCoro::Task<TelegramAnswer> accepted(QCoro::Task<> submitted)
{
    co_await std::move(submitted);
    co_return Accepted{};
}

} // namespace

QCoro::Task<TelegramReply> FakeTelegramService::send(TelegramRequest request)
{
    if (auto submission = submissionOf(request))
        return replyOf(accepted(_submit(std::move(*submission))));
    _requests.push_back(request);
    _pendingRequests.push_back({std::move(request), {}});
    return replyOf(waitFor(_pendingRequests.back().answer));
}

void FakeTelegramService::_answerPending(const std::function<bool(const TelegramRequest &)> &which,
                                         const TelegramAnswer &answer, std::exception_ptr error)
{
    // Taken out first: a waiter resumed here may send the next request.
    std::vector<PendingRequest> answered;
    std::erase_if(_pendingRequests, [&](PendingRequest &pending) {
        if (!which(pending.request))
            return false;
        answered.push_back(std::move(pending));
        return true;
    });
    for (PendingRequest &pending : answered) {
        if (error)
            pending.answer.completeError(error);
        else
            pending.answer.complete(answer);
    }
}

QCoro::Task<ClientClose> FakeTelegramService::closeClient(std::chrono::milliseconds timeout)
{
    _closeClientCalls.push_back(timeout);
    co_return closeOutcome;
}

} // namespace corvelle::testing
