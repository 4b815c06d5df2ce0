#include "features/telegram/application/telegram_providers.h"

#include "core/async/background_work.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/domain/authorization_step.h"
#include "features/telegram/domain/connection_state.h"

namespace corvelle {

namespace {

/// Runs the bridge's dispose to its end without anybody waiting for it, except the program's
/// exit (background_work.h). The coroutine frame keeps the bridge alive until then; QCoro frees
/// the frame when the coroutine ends.
QCoro::Task<> disposeInBackground(std::shared_ptr<TdlibBridge> bridge)
{
    co_await bridge->dispose();
}

} // namespace

const Provider<std::shared_ptr<TelegramService>> telegramServiceProvider{
    [](CreationContext &context) -> std::shared_ptr<TelegramService> {
        auto bridge = std::make_shared<TdlibBridge>(context.clock());
        context.onDispose([bridge] { backgroundWork::start(disposeInBackground(bridge), "disposing the TDLib bridge"); });
        return bridge;
    }};

const FutureProvider<std::monostate> telegramInitializationProvider{
    [](CreationContext &context) -> QCoro::Task<> {
        // The context is used before the first suspension only. The service is not held while
        // the task waits (see TelegramService): a wait that outlives the scope must not keep it.
        QCoro::Task<> started = context.observe(telegramServiceProvider)->initialize();
        co_await std::move(started);
    }};

const StreamProvider<TelegramUpdate> authorizationUpdatesProvider{
    [](CreationContext &context) {
        return context.observe(telegramServiceProvider)->updates().where(isAuthorizationUpdate);
    }};

const StreamProvider<TelegramUpdate> connectionUpdatesProvider{
    [](CreationContext &context) {
        return context.observe(telegramServiceProvider)->updates().where(isConnectionUpdate);
    }};

const Provider<std::shared_ptr<SessionStore>> sessionProvider{
    [](CreationContext &context) { return context.observe(telegramServiceProvider)->session(); }};

const FutureProvider<ChatsLoaded> mainChatListProvider{
    [](CreationContext &context) -> QCoro::Task<ChatsLoaded> {
        // The load holds no reference to the service while it waits: one still waiting when the
        // scope goes (it ends by its own time-out) must not keep the bridge, and with it the
        // receive thread inside TDLib, alive past the scope's disposal.
        QCoro::Task<ChatsLoaded> load = context.observe(telegramServiceProvider)
                                            ->request(telegram_request::LoadChats{ChatListRef::main(), chatListPageSize});
        co_return co_await std::move(load);
    }};

} // namespace corvelle
