// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/application/telegram_providers.h"

#include "core/scope/service_scope.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/errors.h"
#include "support/event_loop.h"
#include "support/fake_telegram_service.h"
#include "support/manual_clock.h"
#include "support/message_capture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvelle {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::FakeTelegramService;

class TelegramProvidersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scope.overrideWith(telegramServiceProvider, [this](CreationContext &) -> std::shared_ptr<TelegramService> {
            ++constructions;
            return service;
        });
    }

    std::vector<AuthorizationStep> passedSteps()
    {
        std::vector<AuthorizationStep> steps;
        for (const auto &details : passed)
            steps.push_back(details.step);
        return steps;
    }

    ScopeSubscription collectAuthorizationUpdates()
    {
        return scope.listen(
            authorizationProvider,
            [this](const AsyncValue<AuthorizationDetails> &, const AsyncValue<AuthorizationDetails> &next) {
                if (next.value())
                    passed.push_back(*next.value());
            });
    }

    testing::ManualClock clock;
    ServiceScope scope{clock};
    std::shared_ptr<FakeTelegramService> service = std::make_shared<FakeTelegramService>();
    int constructions = 0;
    std::vector<AuthorizationDetails> passed;
};

TEST_F(TelegramProvidersTest, OneServiceAndOneInitializationForEveryoneWhoAsks)
{
    auto updates = collectAuthorizationUpdates();
    auto initialization = scope.observe(telegramInitializationProvider, [] {});
    EXPECT_EQ(constructions, 1);
    EXPECT_EQ(service->initializeCalls(), 1);
    EXPECT_TRUE(scope.read(telegramInitializationProvider).isLoading());
    service->completeInitialize();
    EXPECT_EQ(scope.read(telegramInitializationProvider).kind(), AsyncValue<std::monostate>::Kind::Data);

    // The sign-in screen shown a second time.
    updates.reset();
    initialization.reset();
    updates = collectAuthorizationUpdates();
    initialization = scope.observe(telegramInitializationProvider, [] {});
    drainEvents();
    EXPECT_EQ(constructions, 1);
    EXPECT_EQ(service->initializeCalls(), 1);
    EXPECT_EQ(scope.read(telegramInitializationProvider).kind(), AsyncValue<std::monostate>::Kind::Data);
}

TEST_F(TelegramProvidersTest, TheAuthorizationStateComesFromTheSessionWhenEverItIsRead)
{
    auto updates = collectAuthorizationUpdates();
    EXPECT_TRUE(scope.read(authorizationProvider).isLoading()) << "loading until the first one";
    for (const char *type : {"updateAuthorizationState", "updateAuthorizationStateX", "updateauthorizationstate",
                             "updateOption", "x.apiCredentialsMissing", "X.apiCredentialsMissing"})
        service->publishType(type);
    drainEvents();
    EXPECT_EQ(
        passedSteps(),
        (std::vector<AuthorizationStep>{AuthorizationStep::StateAbsent, AuthorizationStep::ApiCredentialsMissing}));
    EXPECT_EQ(scope.read(authorizationProvider).value()->step, AuthorizationStep::ApiCredentialsMissing);

    // A reader that comes late gets the state as it is, and the connection state likewise.
    service->publish(
        JsonObject(Json{{"@type", "updateConnectionState"}, {"state", {{"@type", "connectionStateUpdating"}}}}));
    ServiceScope late{clock};
    late.overrideWith(telegramServiceProvider,
                      [this](CreationContext &) -> std::shared_ptr<TelegramService> { return service; });
    auto lateAuthorization = late.observe(authorizationProvider, [] {});
    auto lateConnection = late.observe(connectionProvider, [] {});
    drainEvents();
    ASSERT_TRUE(late.read(authorizationProvider).value());
    EXPECT_EQ(late.read(authorizationProvider).value()->step, AuthorizationStep::ApiCredentialsMissing);
    ASSERT_TRUE(late.read(connectionProvider).value());
    EXPECT_EQ(*late.read(connectionProvider).value(), ConnectionState::Updating);
}

TEST_F(TelegramProvidersTest, AFailedInitializationIsRetriedOnTheSameService)
{
    auto initialization = scope.observe(telegramInitializationProvider, [] {});
    service->failInitialize(std::make_exception_ptr(TdlibException(500, "Connection lost")));
    EXPECT_TRUE(scope.read(telegramInitializationProvider).isLoading());

    clock.advance(200ms);
    drainEvents();
    EXPECT_EQ(service->initializeCalls(), 2);
    EXPECT_EQ(constructions, 1);
    service->completeInitialize();
    EXPECT_EQ(scope.read(telegramInitializationProvider).kind(), AsyncValue<std::monostate>::Kind::Data);
}

TEST(TelegramProvidersWithoutService, EverythingThatNeedsTheServiceFailsAtOnceWithADependencyError)
{
    testing::ManualClock clock;
    ServiceScope scope(clock);
    std::optional<ArgumentError> loadFailure;
    scope.overrideWith(telegramServiceProvider, [&](CreationContext &) -> std::shared_ptr<TelegramService> {
        loadFailure.emplace("Failed to load dynamic library 'libtdjson.so'");
        throw *loadFailure;
    });
    testing::MessageCapture console;
    auto updates =
        scope.listen(authorizationProvider,
                     [](const AsyncValue<AuthorizationDetails> &, const AsyncValue<AuthorizationDetails> &) {});
    auto initialization = scope.observe(telegramInitializationProvider, [] {});

    const std::string expected = "DependencyError: Tried to use a provider that is in error state.\n\n"
                                 "A provider threw the following exception:\n"
                                 "Invalid argument(s): Failed to load dynamic library 'libtdjson.so'\n\n"
                                 "The stack trace of the exception:\n"
        + loadFailure->stackTrace().toString();
    const auto initializationValue = scope.read(telegramInitializationProvider);
    const auto updatesValue = scope.read(authorizationProvider);
    for (const auto &error : {initializationValue.error(), updatesValue.error()}) {
        ASSERT_TRUE(error);
        EXPECT_TRUE(testing::errorAs<DependencyError>(error->error));
        EXPECT_EQ(errorText(error->error), expected);
        EXPECT_FALSE(error->retrying);
    }
    EXPECT_FALSE(initializationValue.isLoading());
    EXPECT_FALSE(updatesValue.isLoading());
    EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing is retried";
    EXPECT_TRUE(console.messages().empty()) << "the scope reports none of it to the console";
}

TEST(TelegramServiceProvider, MakesATdlibBridgeThatTheScopeDisposes)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    std::shared_ptr<TelegramService> service;
    bool ended = false;
    StreamSubscription<TelegramUpdate> subscription;
    {
        ServiceScope scope;
        service = scope.read(telegramServiceProvider);
        ASSERT_TRUE(std::dynamic_pointer_cast<TdlibBridge>(service));
        EXPECT_EQ(scope.read(telegramServiceProvider), service) << "one bridge per scope";
        subscription =
            std::dynamic_pointer_cast<TdlibBridge>(service)->updates().listen({{}, {}, [&] { ended = true; }});
    }
    EXPECT_TRUE(testing::runUntil([&] { return ended; })) << "disposing the scope ran the bridge's dispose";
}

} // namespace
} // namespace corvelle
