// SPDX-License-Identifier: GPL-3.0-or-later
// The TDLib bridge against the pinned TDLib itself, offline, through TDLib's own test requests
// ("testCallEmpty", "testSquareInt", "testCallString", "testCallVectorStringObject",
// "testReturnError"), which TDLib answers from its own threads without a network or a database.
// Both sides stay before the start-up parameters: the bridge is made without credentials, and
// the bare loop never sends them.
//
// Each figure has a bare loop beside it: one thread, TDLib's td_send and td_receive through the
// same bindings the program loads TDLib with, the same parser and the same objects (JsonObject)
// as the program's receive thread makes. What the program adds on top is its own: the receive
// thread, the inbox, the correlator, the deadlines, the coroutines.
#include "core/async/completer.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/data/tdlib_errors.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "support/bridge_access.h"
#include "support/event_loop.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <QMetaObject>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using corvelle::Json;
using corvelle::JsonObject;
using corvelle::TdjsonFfiBindings;
using corvelle::TdlibBridge;
using corvelle::TdlibBridgeTestAccess;
using corvelle::TelegramUpdate;
using corvelle::bench::await;
using corvelle::bench::runUntil;

/// The requests of the round-trip figures, by the benchmark's argument.
JsonObject testRequest(std::int64_t kind)
{
    switch (kind) {
    case 0:
        return JsonObject(Json{{"@type", "testCallEmpty"}});
    case 1:
        return JsonObject(Json{{"@type", "testSquareInt"}, {"x", 12345}});
    case 2:
        return JsonObject(Json{{"@type", "testCallString"}, {"x", std::string(200, 'a')}});
    case 3:
        return JsonObject(Json{{"@type", "testCallString"}, {"x", std::string(2000, 'b')}});
    case 4:
        return JsonObject(Json{{"@type", "testCallString"}, {"x", std::string(20000, 'c')}});
    case 5: {
        // A big answer of many small objects: 500 strings of 40 bytes.
        Json strings = Json::array();
        for (int i = 0; i < 500; ++i)
            strings.push_back(
                Json{{"@type", "testString"}, {"value", "item " + std::to_string(i) + std::string(34, 'x')}});
        return JsonObject(Json{{"@type", "testCallVectorStringObject"}, {"x", std::move(strings)}});
    }
    default:
        return JsonObject(Json{{"@type", "testReturnError"},
                               {"error", {{"@type", "error"}, {"code", 400}, {"message", "TEST_ERROR"}}}});
    }
}

/// TDLib through the program's bindings, one client, one thread.
class BareClient {
public:
    BareClient()
        : _client(_td.createClientId())
    {
        // The same first request as the bridge's, which starts the client; its answers (options
        // and the first authorization state) come before anything measured.
        _td.send(_client, JsonObject(Json{{"@type", "setLogVerbosityLevel"}, {"new_verbosity_level", 1}}), "start");
        receiveUntil("start");
    }

    /// Sends `request` tagged with a fresh "@extra" and gives that tag.
    std::string send(const JsonObject &request)
    {
        // (Not "b" + std::to_string(...): GCC 12 warns falsely about that at -O3.)
        std::string extra = std::to_string(_next++);
        extra.insert(extra.begin(), 'b');
        _td.send(_client, request, extra);
        return extra;
    }

    /// Receives until the answer tagged `extra`, as the program's receive thread receives and
    /// parses; updates on the way are parsed too, and dropped.
    JsonObject receiveUntil(const std::string &extra)
    {
        for (;;) {
            std::optional<JsonObject> object = _td.receive(TdlibBridge::kReceiveTimeoutSeconds);
            if (!object)
                continue;
            if (const Json *tag = object->view().find("@extra");
                tag && tag->is_string() && tag->get_ref<const std::string &>() == extra)
                return std::move(*object);
        }
    }

    /// Receives until `count` answers (objects with an "@extra") have come.
    void receiveAnswers(std::size_t count)
    {
        while (count) {
            std::optional<JsonObject> object = _td.receive(TdlibBridge::kReceiveTimeoutSeconds);
            if (object && object->view().find("@extra")) {
                benchmark::DoNotOptimize(object->json());
                --count;
            }
        }
    }

private:
    TdjsonFfiBindings _td;
    int _client;
    std::int64_t _next = 0;
};

/// A started bridge without credentials (so that TDLib waits for its parameters, as the bare
/// client does), with a data directory of its own, taken down whole at the end.
class LiveBridge {
public:
    LiveBridge()
    {
        qputenv("XDG_DATA_HOME", _dataHome.path().toUtf8());
        bridge = std::make_unique<TdlibBridge>(std::nullopt);
        auto started = [](TdlibBridge &bridge) -> QCoro::Task<bool> {
            co_await bridge.initialize();
            co_return true;
        };
        await(started(*bridge));
        // TDLib's first authorization state is in the session.
        runUntil([&] {
            return bridge->session()->state().authorization.step != corvelle::AuthorizationStep::NotAuthorization;
        });
    }

    ~LiveBridge()
    {
        auto disposed = [](TdlibBridge &bridge) -> QCoro::Task<bool> {
            co_await bridge.dispose();
            co_return true;
        };
        await(disposed(*bridge));
        bridge.reset(); // waits for the receive thread's current receive call
    }

    std::unique_ptr<TdlibBridge> bridge;

private:
    QTemporaryDir _dataHome;
};

// One request's round trip ------------------------------------------------------------------

void BM_RealRoundTrip_Bare(benchmark::State &state)
{
    BareClient td;
    const JsonObject request = testRequest(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(td.receiveUntil(td.send(request)));
}

void BM_RealRoundTrip_Corvelle(benchmark::State &state)
{
    LiveBridge live;
    const JsonObject request = testRequest(state.range(0));
    const bool failing = request.json().at("@type") == "testReturnError";
    for (auto _ : state) {
        // As send() takes every request: TDLib's refusal (testReturnError's answer) is a value.
        auto reply = await(TdlibBridgeTestAccess::reply(*live.bridge, request));
        if (std::holds_alternative<corvelle::TdlibException>(reply) != failing)
            state.SkipWithError("a test request ended the other way");
        benchmark::DoNotOptimize(reply);
    }
}

/// Not a figure of its own, but what the round trip cannot go below in any design where a thread
/// of the program's waits in td_receive and the main thread's event loop gets the answer (as a
/// window's program must: its main thread cannot wait in td_receive). None of the program's code:
/// the thread receives and parses as BareClient does and posts the answer with one queued call.
void BM_RealRoundTrip_HandOffFloor(benchmark::State &state)
{
    TdjsonFfiBindings td;
    const int client = td.createClientId();
    QObject mainThread;
    std::int64_t answered = -1; // the number in the "@extra" of the latest answer

    std::jthread receiver([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::optional<JsonObject> object = td.receive(0.1);
            if (!object)
                continue;
            const Json *tag = object->view().find("@extra");
            if (!tag || !tag->is_string())
                continue;
            const std::int64_t id = std::stoll(tag->get_ref<const std::string &>().substr(1));
            auto answer = std::make_shared<JsonObject>(std::move(*object));
            QMetaObject::invokeMethod(
                &mainThread, [&answered, id, answer] { answered = id; }, Qt::QueuedConnection);
        }
    });
    // The same first request as the bridge's; its answers come before anything measured.
    td.send(client, JsonObject(Json{{"@type", "setLogVerbosityLevel"}, {"new_verbosity_level", 1}}), "f0");
    runUntil([&] { return answered == 0; });
    const JsonObject request = testRequest(state.range(0));
    std::int64_t id = 1;
    for (auto _ : state) {
        std::string extra = std::to_string(id);
        extra.insert(extra.begin(), 'f');
        td.send(client, request, extra);
        runUntil([&] { return answered == id; });
        ++id;
    }
    receiver.request_stop();
    receiver.join();
    QCoreApplication::sendPostedEvents(&mainThread);
}

// The error path's own share ----------------------------------------------------------------

/// As request() ends a typed request for a caller that handles every failure in one place: the
/// answer, or TDLib's refusal raised as its TdlibException (no stack trace).
QCoro::Task<JsonObject> requestEnding(corvelle::Completer<JsonObject> answer)
{
    JsonObject result = co_await answer;
    if (result.typeName() == "error")
        throw corvelle::tdlibExceptionFrom(result);
    co_return result;
}

QCoro::Task<bool> requestCaller(corvelle::Completer<JsonObject> answer)
{
    try {
        benchmark::DoNotOptimize((co_await requestEnding(std::move(answer))).json());
        co_return true;
    } catch (const corvelle::TdlibException &) {
        co_return false;
    }
}

/// Not a figure of its own: a request's ending without TDLib or a thread. The main thread's
/// event loop runs a queued call that completes a waiting request with `answer` (as the inbox's
/// handler does), and its caller resumes; with TDLib's error answer (argument 1) the request's
/// coroutine raises the TdlibException and the caller catches it, otherwise (0) the answer comes
/// through. The difference of the two is what raising a refusal costs a caller of request()
/// beyond the value that send() gives.
void BM_RequestEnding(benchmark::State &state)
{
    const bool failing = state.range(0) == 1;
    const JsonObject answer = failing ? JsonObject(Json{{"@type", "error"}, {"code", 400}, {"message", "TEST_ERROR"}})
                                      : JsonObject(Json{{"@type", "ok"}});
    QObject mainThread;
    for (auto _ : state) {
        corvelle::Completer<JsonObject> completion;
        QCoro::Task<bool> caller = requestCaller(completion);
        bool delivered = false;
        QMetaObject::invokeMethod(
            &mainThread,
            [&] {
                completion.complete(answer);
                delivered = true;
            },
            Qt::QueuedConnection);
        runUntil([&] { return delivered; });
        if (await(std::move(caller)) == failing)
            state.SkipWithError("the request ended the other way");
    }
}

// Many requests at once ---------------------------------------------------------------------

/// Sends `count` requests at once and waits until every caller has its answer.
QCoro::Task<std::size_t> sendAllAtOnce(TdlibBridge &bridge, const JsonObject &request, std::size_t count)
{
    std::vector<QCoro::Task<JsonObject>> waiting;
    waiting.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        waiting.push_back(TdlibBridgeTestAccess::sendForResult(bridge, request));
    std::size_t answered = 0;
    for (auto &answer : waiting) {
        benchmark::DoNotOptimize((co_await std::move(answer)).json());
        ++answered;
    }
    co_return answered;
}

void manyAtOnceBare(benchmark::State &state, const JsonObject &request, std::size_t count)
{
    BareClient td;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            td.send(request);
        td.receiveAnswers(count);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * count));
}

void manyAtOnceCorvelle(benchmark::State &state, const JsonObject &request, std::size_t count)
{
    LiveBridge live;
    for (auto _ : state) {
        if (await(sendAllAtOnce(*live.bridge, request, count)) != count)
            state.SkipWithError("not every request was answered");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * count));
}

/// The receive throughput: 2,000 answers of 2 kB each, all asked for at once.
constexpr std::size_t kThroughputCount = 2000;
JsonObject throughputRequest()
{
    return testRequest(3);
}

void BM_RealReceive_Bare(benchmark::State &state)
{
    manyAtOnceBare(state, throughputRequest(), kThroughputCount);
}

void BM_RealReceive_Corvelle(benchmark::State &state)
{
    manyAtOnceCorvelle(state, throughputRequest(), kThroughputCount);
}

/// A burst: 1,000 small requests outstanding at once.
constexpr std::size_t kBurstCount = 1000;

void BM_RealBurst_Bare(benchmark::State &state)
{
    manyAtOnceBare(state, testRequest(1), kBurstCount);
}

void BM_RealBurst_Corvelle(benchmark::State &state)
{
    manyAtOnceCorvelle(state, testRequest(1), kBurstCount);
}

} // namespace

// Arguments: 0 testCallEmpty, 1 testSquareInt, 2–4 testCallString of 200 B, 2 kB and 20 kB,
// 5 testCallVectorStringObject of 500 strings, 6 testReturnError.
BENCHMARK(BM_RealRoundTrip_Bare)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RealRoundTrip_Corvelle)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RealRoundTrip_HandOffFloor)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RequestEnding)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RealReceive_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealReceive_Corvelle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealBurst_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealBurst_Corvelle)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvelle"));
    // TDLib's log to errors before any client exists, as the program sets it.
    TdjsonFfiBindings().execute(JsonObject(Json{{"@type", "setLogVerbosityLevel"}, {"new_verbosity_level", 1}}));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The report is written. TDLib's clients were never closed (nothing measured needs their
    // databases), and TDLib aborts now and then when its threads still run while the process's
    // static objects are destroyed: leave without destroying them.
    std::fflush(nullptr);
    std::_Exit(0);
}
