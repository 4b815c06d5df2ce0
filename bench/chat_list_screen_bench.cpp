// SPDX-License-Identifier: GPL-3.0-or-later
// The chat list screen, as the program shows it at "/main": from the moment the first load of
// the main list completes, with the session store already holding the list's chats (and the
// list's model, made with the screen, holding them as rows), to the first painted frame of the
// list, for a long list and for a short one. The list view must not grow with the list: a frame
// shows the rows that fit, whatever the list holds.
#include "app/app.h"
#include "app/router.h"
#include "core/async/completer.h"
#include "core/ui/screen.h"
#include "features/telegram/application/telegram_providers.h"

#include <QApplication>
#include <QListView>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace corvelle;

/// A service over a session store that the benchmark fills; its chat loads complete only when
/// the benchmark says so, and every other request at once.
class StoreOnlyService final : public TelegramService {
public:
    explicit StoreOnlyService(std::shared_ptr<SessionStore> session)
        : _session(std::move(session))
    {
    }

    std::shared_ptr<SessionStore> session() override { return _session; }
    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<TelegramReply> send(TelegramRequest request) override
    {
        if (!std::holds_alternative<telegram_request::LoadChats>(request))
            co_return TelegramAnswer(Accepted{});
        Completer<ChatsLoaded> pending;
        _pending.push_back(pending);
        const ChatsLoaded loaded = co_await pending;
        co_return TelegramAnswer(loaded);
    }

    QCoro::Task<ClientClose> closeClient(std::chrono::milliseconds) override { co_return ClientClose::NotStarted; }

    void completeLoads()
    {
        for (auto &pending : std::exchange(_pending, {}))
            pending.complete(ChatsLoaded::All);
    }

private:
    std::shared_ptr<SessionStore> _session;
    std::vector<Completer<ChatsLoaded>> _pending;
};

/// A session whose main list holds `count` chats as a busy account has them: titles of
/// different lengths, most with a text message as the last one, some with unread messages. Made
/// of the session's own events, as the bridge would fold them.
std::shared_ptr<SessionStore> sessionWithChats(int count)
{
    auto store = std::make_shared<SessionStore>();
    for (int i = 0; i < count; ++i) {
        TelegramChatInfo chat;
        chat.id = 700000000 + std::int64_t(i) * 7919;
        chat.kind = i % 4 == 0 ? ChatKind::Supergroup : ChatKind::Private;
        chat.title = "Chat " + std::to_string(i)
            + (i % 7 == 0 ? " with a title long enough to wrap onto a second line of the row" : "");
        if (i % 5 != 0) {
            TelegramMessage last;
            last.id = std::int64_t(i + 1) << 20;
            last.chatId = chat.id;
            last.sender = {MessageSender::Kind::User, 100000000 + i};
            last.isOutgoing = i % 3 == 1;
            last.date = 1733900000 + i * 60;
            last.content.kind = ContentKind::Text;
            last.content.text = "See you tomorrow at ten, the photos from the trip are online " + std::to_string(i);
            chat.lastMessage = std::move(last);
        }
        chat.unreadCount = i % 3 == 0 ? i % 120 : 0;
        chat.positions.push_back({ChatListRef::main(), 1733900000000000 + std::int64_t(count - i) * 1000, false});
        store->apply(session_event::NewChat{std::move(chat)});
    }
    return store;
}

/// Notes the first paint of a list view's viewport.
class ListPaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && qobject_cast<QListView *>(widget->parentWidget()))
                painted = true;
        }
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

void BM_ChatListScreen(benchmark::State &state)
{
    const std::shared_ptr<SessionStore> session = sessionWithChats(int(state.range(0)));
    if (session->state().list(ChatListRef::main()).size() != state.range(0))
        state.SkipWithError("the session holds another number of chats");
    ListPaintWatch watch;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        // The window as the program makes it, at "/main", waiting for its first load.
        auto service = std::make_shared<StoreOnlyService>(session);
        auto scope = std::make_unique<ServiceScope>();
        scope->overrideWith(routerProvider, [](CreationContext &) {
            return std::make_shared<Router>(appRoutes(), QStringLiteral("/main"));
        });
        scope->overrideWith(telegramServiceProvider,
                            [service](CreationContext &) -> std::shared_ptr<TelegramService> { return service; });
        auto window = std::make_unique<ScopeHost>(std::move(scope));
        window->setChild(new App);
        window->resize(480, 800);
        window->show();
        settle();
        watch.painted = false;

        const auto start = std::chrono::steady_clock::now();
        // The load's answer: the screen shows the list's view over the model.
        service->completeLoads();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qApp->removeEventFilter(&watch);
    state.counters["chats"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_ChatListScreen)->Arg(50)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvelle"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
