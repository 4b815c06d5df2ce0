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

QCoro::Task<TelegramChatList> waitFor(Completer<TelegramChatList> completer)
{
    co_return co_await completer;
}
} // namespace

FakeTelegramService::~FakeTelegramService()
{
    const auto gone = std::make_exception_ptr(StateError("The fake Telegram service is gone."));
    failInitialize(gone);
    failGetChats(gone);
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

QCoro::Task<> FakeTelegramService::submitPhoneNumber(std::string phoneNumber)
{
    _submissions.push_back({"submitPhoneNumber", std::move(phoneNumber)});
    co_return;
}

QCoro::Task<> FakeTelegramService::submitAuthCode(std::string code)
{
    _submissions.push_back({"submitAuthCode", std::move(code)});
    co_return;
}

QCoro::Task<> FakeTelegramService::submitPassword(std::string password)
{
    _submissions.push_back({"submitPassword", std::move(password)});
    co_return;
}

QCoro::Task<TelegramChatList> FakeTelegramService::getChats()
{
    ++_getChatsCalls;
    _pendingGetChats.emplace_back();
    return waitFor(_pendingGetChats.back());
}

void FakeTelegramService::completeGetChats(std::vector<TelegramChat> chats)
{
    auto list = std::make_shared<const std::vector<TelegramChat>>(std::move(chats));
    for (auto &completer : std::exchange(_pendingGetChats, {}))
        completer.complete(list);
}

void FakeTelegramService::failGetChats(std::exception_ptr error)
{
    for (auto &completer : std::exchange(_pendingGetChats, {}))
        completer.completeError(error);
}

QCoro::Task<ClientClose> FakeTelegramService::closeClient(std::chrono::milliseconds timeout)
{
    _closeClientCalls.push_back(timeout);
    co_return closeOutcome;
}

} // namespace corvelle::testing
