#include "support/fake_telegram_service.h"

#include "core/error/errors.h"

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
    _updates.add(TelegramUpdate(std::move(object)));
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

QCoro::Task<> FakeTelegramService::submitPhoneNumber(std::string phoneNumber)
{
    return _submit({"submitPhoneNumber", std::move(phoneNumber)});
}

QCoro::Task<> FakeTelegramService::submitAuthCode(std::string code)
{
    return _submit({"submitAuthCode", std::move(code)});
}

QCoro::Task<> FakeTelegramService::submitPassword(std::string password)
{
    return _submit({"submitPassword", std::move(password)});
}

QCoro::Task<> FakeTelegramService::submitEmailAddress(std::string emailAddress)
{
    return _submit({"submitEmailAddress", std::move(emailAddress)});
}

QCoro::Task<> FakeTelegramService::submitEmailCode(std::string code)
{
    return _submit({"submitEmailCode", std::move(code)});
}

QCoro::Task<> FakeTelegramService::registerUser(std::string firstName, std::string lastName)
{
    return _submit({"registerUser", std::move(firstName), std::move(lastName)});
}

QCoro::Task<> FakeTelegramService::requestQrCodeAuthentication()
{
    return _submit({"requestQrCodeAuthentication"});
}

QCoro::Task<> FakeTelegramService::resendAuthenticationCode()
{
    return _submit({"resendAuthenticationCode"});
}

QCoro::Task<> FakeTelegramService::requestPasswordRecovery()
{
    return _submit({"requestPasswordRecovery"});
}

QCoro::Task<> FakeTelegramService::recoverPassword(std::string recoveryCode, std::string newPassword,
                                                   std::string newHint)
{
    return _submit({"recoverPassword", std::move(recoveryCode), std::move(newPassword), std::move(newHint)});
}

QCoro::Task<TelegramAnswer> FakeTelegramService::send(TelegramRequest request)
{
    _requests.push_back(request);
    _pendingRequests.push_back({std::move(request), {}});
    return waitFor(_pendingRequests.back().answer);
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
