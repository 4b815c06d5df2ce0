#pragma once

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/telegram/domain/telegram_service.h"

#include <chrono>
#include <exception>
#include <string>
#include <vector>

namespace corvelle::testing {

/// A TelegramService that a test drives by hand: it publishes the updates the test gives it,
/// records what is submitted and each request to close, and leaves initialize, getChats and
/// every sign-in request pending until the test completes or fails them.
class FakeTelegramService final : public TelegramService {
public:
    /// A sign-in request: the operation's name ("submitPhoneNumber", "registerUser", ...) and
    /// its arguments in order, the absent ones empty.
    struct Submission {
        std::string operation;
        std::string value;
        std::string value2;
        std::string value3;
        friend bool operator==(const Submission &, const Submission &) = default;
    };

    /// Fails the calls still pending, so that nothing waits for ever on a fake that is gone.
    ~FakeTelegramService() override;

    Stream<TelegramUpdate> updates() override { return _updates.stream(); }
    /// Publishes to those listening now; delivered on a later turn of the event loop.
    void publish(JsonObject object);
    /// Publishes {"@type": type}.
    void publishType(const std::string &type);
    void closeUpdates() { _updates.close(); }
    /// Sends an error event to those listening now.
    void publishError(std::exception_ptr error) { _updates.addError(std::move(error)); }
    std::size_t updateListenerCount() const { return _updates.listenerCount(); }

    QCoro::Task<> initialize() override;
    int initializeCalls() const { return _initializeCalls; }
    /// Completes every pending initialize call.
    void completeInitialize();
    void failInitialize(std::exception_ptr error);
    std::size_t pendingInitializeCalls() const { return _pendingInitialize.size(); }

    QCoro::Task<> submitPhoneNumber(std::string phoneNumber) override;
    QCoro::Task<> submitAuthCode(std::string code) override;
    QCoro::Task<> submitPassword(std::string password) override;
    QCoro::Task<> submitEmailAddress(std::string emailAddress) override;
    QCoro::Task<> submitEmailCode(std::string code) override;
    QCoro::Task<> registerUser(std::string firstName, std::string lastName) override;
    QCoro::Task<> requestQrCodeAuthentication() override;
    QCoro::Task<> resendAuthenticationCode() override;
    QCoro::Task<> requestPasswordRecovery() override;
    QCoro::Task<> recoverPassword(std::string recoveryCode, std::string newPassword, std::string newHint) override;
    const std::vector<Submission> &submissions() const { return _submissions; }
    /// Answers the submission of that index: accepted, or rejected with `error`. Each is
    /// answered once; a later answer to the same one is ignored.
    void answerSubmission(std::size_t index, std::exception_ptr error = nullptr);

    QCoro::Task<TelegramChatList> getChats() override;
    int getChatsCalls() const { return _getChatsCalls; }
    /// Completes every pending getChats call with `chats` (one list, shared by all of them).
    void completeGetChats(std::vector<TelegramChat> chats);
    void failGetChats(std::exception_ptr error);
    std::size_t pendingGetChatsCalls() const { return _pendingGetChats.size(); }

    /// Records the call and answers at once with closeOutcome.
    QCoro::Task<ClientClose> closeClient(std::chrono::milliseconds timeout) override;
    const std::vector<std::chrono::milliseconds> &closeClientCalls() const { return _closeClientCalls; }
    ClientClose closeOutcome = ClientClose::Closed;

private:
    BroadcastChannel<TelegramUpdate> _updates;
    int _initializeCalls = 0;
    std::vector<Completer<std::monostate>> _pendingInitialize;
    QCoro::Task<> _submit(Submission submission);

    std::vector<Submission> _submissions;
    std::vector<Completer<std::monostate>> _submissionAnswers;
    int _getChatsCalls = 0;
    std::vector<Completer<TelegramChatList>> _pendingGetChats;
    std::vector<std::chrono::milliseconds> _closeClientCalls;
};

} // namespace corvelle::testing
