// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/application/telegram_providers.h"

#include "core/async/background_work.h"
#include "core/async/post.h"
#include "features/telegram/data/tdlib_bridge.h"

#include <optional>

namespace corvelle {

namespace {

/// How long the close of a client that refused to start may take: TDLib has opened nothing for it.
constexpr std::chrono::seconds kRefusedClientCloseTime{2};

/// Runs the bridge's dispose to its end. The coroutine frame keeps the bridge alive until then;
/// QCoro frees the frame when the coroutine ends.
QCoro::Task<> disposeToTheEnd(std::shared_ptr<TdlibBridge> bridge)
{
    // A client that refused its parameters still runs inside TDLib: it is closed before the
    // bridge lets go of it, or TDLib would keep it to the program's end. Any other client that
    // goes has closed already, or is closed by the program's exit before its scope goes.
    if (bridge->session()->state().authorization.step == AuthorizationStep::StartRefused)
        co_await bridge->closeClient(kRefusedClientCloseTime);
    co_await bridge->dispose();
}

/// What `read` gives of the session, as a stream for a stream provider: the value now, when
/// there is one, then the value after each change that `concerns` it. Each is handed over on a
/// later turn of the event loop, in order, as a stream's events are.
template<typename T>
Stream<T> sessionValues(std::shared_ptr<SessionStore> store, bool (*concerns)(const SessionChange &),
                        std::optional<T> (*read)(const SessionState &))
{
    return Stream<T>([store, concerns, read](std::shared_ptr<StreamSink<T>> sink) -> std::function<void()> {
        auto attached = std::make_shared<bool>(true);
        auto handOver = [sink, attached](T value) {
            postLater([sink, attached, value = std::move(value)] {
                if (*attached)
                    sink->data(value);
            });
        };
        if (auto now = read(store->state()))
            handOver(std::move(*now));
        auto subscription = std::make_shared<SessionStore::Subscription>(
            store->subscribe([handOver, concerns, read](const SessionChange &change, const SessionState &state) {
                if (!concerns(change))
                    return;
                if (auto value = read(state))
                    handOver(std::move(*value));
            }));
        return [attached, subscription] {
            *attached = false;
            subscription->cancel();
        };
    });
}

} // namespace

void releaseTdlibBridge(std::shared_ptr<TdlibBridge> bridge)
{
    backgroundWork::start(disposeToTheEnd(std::move(bridge)), "disposing the TDLib bridge");
}

const Provider<std::shared_ptr<TelegramService>> telegramServiceProvider{
    [](CreationContext &context) -> std::shared_ptr<TelegramService> {
        auto bridge = std::make_shared<TdlibBridge>(context.clock());
        context.onDispose([bridge] { releaseTdlibBridge(bridge); });
        return bridge;
    }};

const Provider<std::shared_ptr<SessionEnding>> sessionEndingProvider{
    [](CreationContext &) { return std::make_shared<SessionEnding>(); }};

const FutureProvider<std::monostate> telegramInitializationProvider{[](CreationContext &context) -> QCoro::Task<> {
    // The context is used before the first suspension only. The service is not held while
    // the task waits (see TelegramService): a wait that outlives the scope must not keep it.
    QCoro::Task<> started = context.observe(telegramServiceProvider)->initialize();
    co_await std::move(started);
}};

const StreamProvider<AuthorizationDetails> authorizationProvider{[](CreationContext &context) {
    return sessionValues<AuthorizationDetails>(
        context.observe(telegramServiceProvider)->session(),
        [](const SessionChange &change) { return std::holds_alternative<session_change::Authorization>(change); },
        [](const SessionState &state) -> std::optional<AuthorizationDetails> {
            if (state.authorization.step == AuthorizationStep::NotAuthorization)
                return std::nullopt;
            return state.authorization;
        });
}};

const StreamProvider<ConnectionState> connectionProvider{[](CreationContext &context) {
    return sessionValues<ConnectionState>(
        context.observe(telegramServiceProvider)->session(),
        [](const SessionChange &change) { return std::holds_alternative<session_change::Connection>(change); },
        [](const SessionState &state) -> std::optional<ConnectionState> {
            if (!state.connectionKnown)
                return std::nullopt;
            return state.connection;
        });
}};

const Provider<std::shared_ptr<SessionStore>> sessionProvider{
    [](CreationContext &context) { return context.observe(telegramServiceProvider)->session(); }};

} // namespace corvelle
