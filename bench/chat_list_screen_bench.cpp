// The chat list screen, as the program shows it at "/main": from the moment the loaded list
// reaches the scope to the first painted frame of the list, for a long list and for a short
// one. The list view must not grow with the list: a frame shows the rows that fit, whatever
// the list holds.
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

/// A service that only loads chats, and only when the benchmark says so.
class ChatsOnlyService final : public TelegramService {
public:
    Stream<TelegramUpdate> updates() override { return _updates.stream(); }
    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<> submitPhoneNumber(std::string) override { co_return; }
    QCoro::Task<> submitAuthCode(std::string) override { co_return; }
    QCoro::Task<> submitPassword(std::string) override { co_return; }
    QCoro::Task<> submitEmailAddress(std::string) override { co_return; }
    QCoro::Task<> submitEmailCode(std::string) override { co_return; }
    QCoro::Task<> registerUser(std::string, std::string) override { co_return; }
    QCoro::Task<> requestQrCodeAuthentication() override { co_return; }
    QCoro::Task<> resendAuthenticationCode() override { co_return; }
    QCoro::Task<> requestPasswordRecovery() override { co_return; }
    QCoro::Task<> recoverPassword(std::string, std::string, std::string) override { co_return; }
    QCoro::Task<TelegramChatList> getChats() override
    {
        Completer<TelegramChatList> pending;
        _pending.push_back(pending);
        co_return co_await pending;
    }

    QCoro::Task<ClientClose> closeClient(std::chrono::milliseconds) override { co_return ClientClose::NotStarted; }

    void complete(const TelegramChatList &chats)
    {
        for (auto &pending : std::exchange(_pending, {}))
            pending.complete(chats);
    }

private:
    BroadcastChannel<TelegramUpdate> _updates;
    std::vector<Completer<TelegramChatList>> _pending;
};

/// Chats as a busy account has them: titles of different lengths, most with a text preview,
/// some with unread messages.
TelegramChatList chatList(int count)
{
    auto chats = std::make_shared<std::vector<TelegramChat>>();
    chats->reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        TelegramChat chat;
        chat.title = "Chat " + std::to_string(i) + (i % 7 == 0 ? " with a title long enough to wrap onto a second line of the row" : "");
        if (i % 5 != 0)
            chat.lastMessagePreview = "See you tomorrow at ten, the photos from the trip are online " + std::to_string(i);
        chat.unreadCount = i % 3 == 0 ? i % 120 : 0;
        chats->push_back(std::move(chat));
    }
    return chats;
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
    const TelegramChatList chats = chatList(int(state.range(0)));
    ListPaintWatch watch;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        // The window as the program makes it, at "/main", waiting for its first load.
        auto service = std::make_shared<ChatsOnlyService>();
        auto scope = std::make_unique<ServiceScope>();
        scope->overrideWith(routerProvider, [](CreationContext &) {
            return std::make_shared<Router>(appRoutes(), QStringLiteral("/main"));
        });
        scope->overrideWith(telegramServiceProvider, [service](CreationContext &) -> std::shared_ptr<TelegramService> {
            return service;
        });
        auto window = std::make_unique<ScopeHost>(std::move(scope));
        window->setChild(new App);
        window->resize(480, 800);
        window->show();
        settle();
        watch.painted = false;

        const auto start = std::chrono::steady_clock::now();
        service->complete(chats);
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
