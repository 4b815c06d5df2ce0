// SPDX-License-Identifier: GPL-3.0-or-later
// The TDLib bridge against a stand-in TDLib that is never the slow side (support/bench_tdjson) and
// answers from a thread of its own, as TDLib does: the chat list load, which no request of
// TDLib's can stand in for offline (real_tdlib_bench.cpp measures the rest on TDLib itself), and
// the receive path and round trip on the stand-in, each beside the bare loop that any client of
// the same library would need at the least.
//
// The bare loops run on one thread and do what the program does with what they receive: a
// request is built as JSON and written as text, an object received is parsed by the program's
// parser into the program's JsonObject, and a chat is read by the program's decoder into its
// TelegramChatInfo. What the program adds on top is its own: the receive thread, the inbox, the
// correlator, the session store, the coroutines and the time-outs.
#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/data/tdlib_session_decode.h"
#include "support/batch_receiver.h"
#include "support/bench_tdjson_control.h"
#include "support/bridge_access.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <time.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using corvelle::Json;
using corvelle::JsonObject;
using corvelle::TdlibBridge;
using corvelle::TelegramUpdate;
using corvelle::bench::await;
using corvelle::bench::runUntil;

/// An initialized bridge over the stand-in, with a data directory of its own, taken down whole
/// (receive thread included) at the end.
class LiveBridge {
public:
    LiveBridge()
    {
        bench_tdjson_reset();
        qputenv("XDG_DATA_HOME", _dataHome.path().toUtf8());
        bridge =
            std::make_unique<TdlibBridge>(corvelle::TelegramApiCredentials{12345, "0123456789abcdef0123456789abcdef"});
        // The start request's answer is an ordinary update; let it pass before measuring.
        int seen = 0;
        auto subscription = bridge->updates().listen([&](const TelegramUpdate &) { ++seen; });
        auto started = [](TdlibBridge &bridge) -> QCoro::Task<bool> {
            co_await bridge.initialize();
            co_return true;
        };
        await(started(*bridge));
        runUntil([&] { return seen == 1; });
        subscription.cancel();
    }

    ~LiveBridge()
    {
        auto disposed = [](TdlibBridge &bridge) -> QCoro::Task<bool> {
            co_await bridge.dispose();
            co_return true;
        };
        await(disposed(*bridge));
        bench_tdjson_interrupt_receive();
        bridge.reset();
    }

    std::unique_ptr<TdlibBridge> bridge;

private:
    QTemporaryDir _dataHome;
};

/// What the round trips send: a request that the stand-in answers with "ok".
JsonObject roundTripRequest()
{
    return JsonObject(Json{{"@type", "getOption"}, {"name", "version"}});
}

// Receive path ------------------------------------------------------------------------------

/// Each iteration takes the whole ring once, so both sides see the same objects.
void receivePathCounters(benchmark::State &state)
{
    const auto batch = bench_tdjson_ring_size();
    state.SetItemsProcessed(std::int64_t(state.iterations() * batch));
    state.SetBytesProcessed(std::int64_t(state.iterations() * bench_tdjson_ring_bytes()));
}

void BM_ReceivePath_Bare(benchmark::State &state)
{
    bench_tdjson_reset();
    const auto batch = bench_tdjson_ring_size();
    for (auto _ : state) {
        bench_tdjson_serve_updates(batch);
        for (std::size_t i = 0; i < batch; ++i) {
            JsonObject object = JsonObject::parse(td_receive(2.0));
            benchmark::DoNotOptimize(object.json());
        }
    }
    receivePathCounters(state);
}

/// The ring's chat and user updates go to the session store, the rest to the update stream, so
/// the end of a batch is seen by a request sent once the stand-in has handed out the whole batch:
/// its answer comes after every object of the batch, and the bridge handles them in order. That
/// one round trip (tens of microseconds against a batch's tens of milliseconds) is counted.
void BM_ReceivePath_Corvelle(benchmark::State &state)
{
    LiveBridge live;
    const auto batch = bench_tdjson_ring_size();
    const JsonObject marker = roundTripRequest();
    for (auto _ : state) {
        bench_tdjson_serve_updates(batch);
        runUntil([] { return bench_tdjson_updates_pending() == 0; });
        benchmark::DoNotOptimize(await(corvelle::TdlibBridgeTestAccess::sendForResult(*live.bridge, marker)));
    }
    receivePathCounters(state);
}

// One request's round trip ------------------------------------------------------------------

/// Writes `request` with its "@extra", sends it, receives and parses the answer.
JsonObject bareRoundTrip(int client, Json request, std::int64_t id)
{
    request["@extra"] = "req" + std::to_string(id);
    td_send(client, request.dump().c_str());
    return JsonObject::parse(td_receive(2.0));
}

void BM_RoundTrip_Bare(benchmark::State &state)
{
    bench_tdjson_reset();
    const int client = td_create_client_id();
    const Json request = roundTripRequest().json();
    std::int64_t id = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bareRoundTrip(client, request, id++).json());
}

void BM_RoundTrip_Corvelle(benchmark::State &state)
{
    LiveBridge live;
    const JsonObject request = roundTripRequest();
    for (auto _ : state)
        benchmark::DoNotOptimize(await(corvelle::TdlibBridgeTestAccess::sendForResult(*live.bridge, request)));
}

/// A receive thread with none of the program's code but its parser: it waits in td_receive,
/// parses each answer into the program's JsonObject and hands it to the main thread with one
/// queued call, which the main thread's event loop runs. This is the least that any design with a
/// receive thread and the main thread's event loop pays, and what the answer costs the main
/// thread (reading an object another core wrote, then freeing it) is part of it.
class HandOffReceiver {
public:
    explicit HandOffReceiver(int client)
        : _client(client)
        , _thread([this](std::stop_token stop) { _receive(stop); })
    {
    }

    ~HandOffReceiver()
    {
        _thread.request_stop();
        bench_tdjson_interrupt_receive();
        _thread.join();
        QCoreApplication::sendPostedEvents(&_mainThread);
    }

    /// Sends `request` with the next "@extra" and runs the main thread's event loop until an
    /// answer has come.
    JsonObject roundTrip(Json request)
    {
        request["@extra"] = "req" + std::to_string(_nextId++);
        td_send(_client, request.dump().c_str());
        runUntil([&] { return _answer.has_value(); });
        JsonObject answer = std::move(*_answer);
        _answer.reset();
        return answer;
    }

private:
    void _receive(std::stop_token stop)
    {
        while (!stop.stop_requested()) {
            const char *text = td_receive(2.0);
            if (!text)
                continue;
            auto answer = std::make_shared<JsonObject>(JsonObject::parse(text));
            QMetaObject::invokeMethod(
                &_mainThread, [this, answer] { _answer = std::move(*answer); }, Qt::QueuedConnection);
        }
    }

    QObject _mainThread;
    std::optional<JsonObject> _answer;
    int _client;
    std::int64_t _nextId = 0;
    std::jthread _thread; // last: it starts once everything it uses is there
};

/// Not a figure of its own, but what the round trip cannot go below: HandOffReceiver's.
void BM_RoundTrip_HandOffFloor(benchmark::State &state)
{
    bench_tdjson_reset();
    HandOffReceiver receiver(td_create_client_id());
    const Json request = roundTripRequest().json();
    for (auto _ : state)
        benchmark::DoNotOptimize(receiver.roundTrip(request).json());
}

// Chat list load ----------------------------------------------------------------------------
//
// As the chat list screen loads the main list: "loadChats" for 50 more chats, again and again,
// until TDLib answers that every chat is loaded (error 404). TDLib sends each chat as an
// "updateNewChat" before its "ok". Each figure runs from the first "loadChats" sent until that
// last answer is in, with every chat read into the program's values; what is made before and
// freed after a load (a bridge, a container) is outside the time.

constexpr int kChatPage = 50;

Json loadChatsRequest()
{
    return Json{{"@type", "loadChats"}, {"chat_list", {{"@type", "chatListMain"}}}, {"limit", kChatPage}};
}

/// The chat that an "updateNewChat" brings, read by the program's decoder.
void keepNewChat(const JsonObject &object, std::vector<corvelle::TelegramChatInfo> &chats)
{
    if (auto event = corvelle::decodeSessionEvent(object)) {
        if (auto *newChat = std::get_if<corvelle::session_event::NewChat>(&*event))
            chats.push_back(std::move(newChat->chat));
    }
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// `mainCpu`: the main thread's processor time over all timed loads, reported per load
/// (main_cpu_ms) beside the wall time, which on a busy machine moves with the scheduler.
void chatLoadCounters(benchmark::State &state, std::size_t loaded, double mainCpu)
{
    state.counters["main_cpu_ms"] = mainCpu / double(state.iterations()) * 1e3;
    if (loaded != std::size_t(state.range(0)))
        state.SkipWithError("the load gave another number of chats");
    state.counters["chats"] = double(state.range(0));
}

void BM_ChatListLoad_Bare(benchmark::State &state)
{
    bench_tdjson_reset();
    bench_tdjson_set_chat_count(std::size_t(state.range(0)));
    const int client = td_create_client_id();
    const Json request = loadChatsRequest();
    std::int64_t id = 0;
    std::size_t loaded = 0;
    double mainCpu = 0;
    for (auto _ : state) {
        bench_tdjson_reset();
        std::vector<corvelle::TelegramChatInfo> chats;
        const double cpuBefore = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (bool all = false; !all;) {
            Json sent = request;
            sent["@extra"] = "req" + std::to_string(id++);
            td_send(client, sent.dump().c_str());
            for (;;) {
                JsonObject object = JsonObject::parse(td_receive(2.0));
                if (object.contains("@extra")) {
                    all = object.typeName() == "error";
                    break;
                }
                keepNewChat(object, chats);
            }
        }
        const auto end = std::chrono::steady_clock::now();
        mainCpu += threadCpuSeconds() - cpuBefore;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        loaded = chats.size();
    }
    chatLoadCounters(state, loaded, mainCpu);
}

/// Not a figure of its own: the same load over a bare receive thread that parses and hands the
/// objects to the main thread's event loop in batches (support/batch_receiver.h), the chats read
/// on the main thread as the program reads them, none of the program's other code. What any
/// design with a receive thread pays for this load.
void BM_ChatListLoad_HandOffFloor(benchmark::State &state)
{
    bench_tdjson_reset();
    bench_tdjson_set_chat_count(std::size_t(state.range(0)));
    const int client = td_create_client_id();
    std::vector<corvelle::TelegramChatInfo> chats;
    std::optional<bool> answeredAll;
    corvelle::bench::BatchReceiver receiver([&](JsonObject object) {
        if (object.contains("@extra"))
            answeredAll = object.typeName() == "error";
        else
            keepNewChat(object, chats);
    });
    const Json request = loadChatsRequest();
    std::int64_t id = 0;
    std::size_t loaded = 0;
    double mainCpu = 0;
    for (auto _ : state) {
        bench_tdjson_reset();
        chats = {};
        const double cpuBefore = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (bool all = false; !all;) {
            Json sent = request;
            sent["@extra"] = "req" + std::to_string(id++);
            answeredAll.reset();
            td_send(client, sent.dump().c_str());
            runUntil([&] { return answeredAll.has_value(); });
            all = *answeredAll;
        }
        const auto end = std::chrono::steady_clock::now();
        mainCpu += threadCpuSeconds() - cpuBefore;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        loaded = chats.size();
    }
    chatLoadCounters(state, loaded, mainCpu);
}

void BM_ChatListLoad_Corvelle(benchmark::State &state)
{
    bench_tdjson_set_chat_count(std::size_t(state.range(0)));
    std::size_t loaded = 0;
    double mainCpu = 0;
    for (auto _ : state) {
        // A new bridge, and with it an empty session store, for each load.
        LiveBridge live;
        const double cpuBefore = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        while (
            await(live.bridge->request(corvelle::telegram_request::LoadChats{corvelle::ChatListRef::main(), kChatPage}))
            != corvelle::ChatsLoaded::All) {}
        const auto end = std::chrono::steady_clock::now();
        mainCpu += threadCpuSeconds() - cpuBefore;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        loaded = std::size_t(live.bridge->session()->state().list(corvelle::ChatListRef::main()).size());
    }
    chatLoadCounters(state, loaded, mainCpu);
}

} // namespace

BENCHMARK(BM_ReceivePath_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReceivePath_Corvelle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_Bare)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_Corvelle)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_HandOffFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ChatListLoad_Bare)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ChatListLoad_HandOffFloor)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ChatListLoad_Corvelle)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvelle"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
