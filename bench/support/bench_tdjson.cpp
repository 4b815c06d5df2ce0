// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for TDLib's JSON library that is never the slow side of a benchmark. Like TDLib, it
// answers each request from a thread of its own: td_send only queues the request, and the
// answering thread puts the answer where the next td_receive finds it, so that a client waits
// for another thread as it waits for TDLib. It hands out realistic updates from a ring, pre-built
// at start, as many as the benchmark asks for and as fast as td_receive is called. td_receive
// blocks, as TDLib's does, only when it has nothing.
//
// Answers: "loadChats" is answered as TDLib answers it: the next chats of the main list (set
// with bench_tdjson_set_chat_count), at most the request's "limit", each as an "updateNewChat",
// then "ok"; once every chat has been sent, an error 404. "getChatHistory" is answered from the
// one chat's history set with bench_tdjson_set_history: "messages" with the messages before
// "from_message_id" (from the newest when it is 0), newest first, as many as "limit" asks
// (TDLib's offset 0). Every other request gets "ok". Each answer carries the request's "@extra",
// which is found by a plain text search: the benchmarks' requests are ours. Besides, a benchmark
// can stage any objects and let td_receive hand them all out at once (bench_tdjson_stage_update,
// bench_tdjson_release_staged), as TDLib sends a burst of updates. Told to
// (bench_tdjson_play_sign_in), it plays the start of a client whose account is signed in.
#include "tdlib_objects.h"

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#define BENCH_TDJSON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace corvelle::bench;

struct Fake {
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable requestsWaiting;
    std::deque<std::string> requests;
    std::deque<std::string> answers;
    std::vector<std::string> ring = realisticUpdates(1024);
    std::size_t ringPosition = 0;
    std::uint64_t updatesToServe = 0;
    std::size_t interrupts = 0;
    /// The "updateNewChat" of each chat of the main list, in the order they are sent.
    std::vector<std::string> newChatUpdates;
    /// How many of them loadChats has sent since the last reset.
    std::size_t chatsSent = 0;
    std::deque<std::string> staged;
    /// The chat whose history getChatHistory serves, and its messages, oldest first.
    std::int64_t historyChatId = 0;
    std::vector<std::string> history;
    int nextClientId = 1;
    /// bench_tdjson_play_sign_in: the start of a client goes on to a signed-in account.
    bool playSignIn = false;
};

void answer(Fake &f, std::string_view request);

/// The answering thread: takes the queued requests in order and answers each.
[[noreturn]] void answerRequests(Fake &f)
{
    for (;;) {
        std::unique_lock lock(f.mutex);
        f.requestsWaiting.wait(lock, [&] { return !f.requests.empty(); });
        while (!f.requests.empty()) {
            const std::string request = std::move(f.requests.front());
            f.requests.pop_front();
            answer(f, request);
        }
        lock.unlock();
        f.ready.notify_one();
    }
}

Fake &fake()
{
    // Never destroyed: the answering thread waits on it until the process ends.
    static Fake *instance = [] {
        auto *made = new Fake;
        std::thread(answerRequests, std::ref(*made)).detach();
        return made;
    }();
    return *instance;
}

thread_local std::string lastAnswer;

/// The string value of `"key":"..."` in `text`, without unescaping; empty when absent.
std::string_view stringMember(std::string_view text, std::string_view key)
{
    const std::string pattern = "\"" + std::string(key) + "\":\"";
    const auto start = text.find(pattern);
    if (start == std::string_view::npos)
        return {};
    const auto valueStart = start + pattern.size();
    const auto end = text.find('"', valueStart);
    return end == std::string_view::npos ? std::string_view() : text.substr(valueStart, end - valueStart);
}

std::int64_t integerMember(std::string_view text, std::string_view key)
{
    const std::string pattern = "\"" + std::string(key) + "\":";
    const auto start = text.find(pattern);
    return start == std::string_view::npos ? 0 : std::strtoll(text.data() + start + pattern.size(), nullptr, 10);
}

std::string authorizationUpdate(const char *state)
{
    return std::string("{\"@type\":\"updateAuthorizationState\",\"authorization_state\":{\"@type\":\"") + state
        + "\"},\"@client_id\":1}";
}

/// Must hold the lock. Queues the request's answer, and before it what the request brings.
void answer(Fake &f, std::string_view request)
{
    const std::string_view type = stringMember(request, "@type");
    std::string answer;
    if (f.playSignIn && type == "setLogVerbosityLevel" && request.find("\"@extra\":") == std::string_view::npos) {
        // A client's first request starts it, and TDLib asks for its parameters.
        f.answers.push_back(authorizationUpdate("authorizationStateWaitTdlibParameters"));
        return;
    }
    if (f.playSignIn && type == "setTdlibParameters")
        f.answers.push_back(authorizationUpdate("authorizationStateReady"));
    if (type == "loadChats") {
        if (f.chatsSent == f.newChatUpdates.size()) {
            answer = "{\"@type\":\"error\",\"code\":404,\"message\":\"Not Found\"";
        } else {
            const auto limit = std::size_t(std::max<std::int64_t>(1, integerMember(request, "limit")));
            const std::size_t end = std::min(f.newChatUpdates.size(), f.chatsSent + limit);
            for (; f.chatsSent < end; ++f.chatsSent)
                f.answers.push_back(f.newChatUpdates[f.chatsSent]);
            answer = "{\"@type\":\"ok\"";
        }
    } else if (type == "getChatHistory") {
        answer = "{\"@type\":\"messages\",\"total_count\":" + std::to_string(f.history.size()) + ",\"messages\":[";
        if (integerMember(request, "chat_id") == f.historyChatId) {
            // Message ids are (index + 1) << 20 (historyMessageIdAt).
            const std::int64_t from = integerMember(request, "from_message_id");
            const auto before = from == 0
                ? f.history.size()
                : std::min(f.history.size(), std::size_t(std::max<std::int64_t>(0, ((from - 1) >> 20))));
            const auto limit = std::size_t(std::max<std::int64_t>(1, integerMember(request, "limit")));
            for (std::size_t i = before, sent = 0; i > 0 && sent < limit; --i, ++sent) {
                if (sent > 0)
                    answer += ',';
                answer += f.history[i - 1];
            }
        }
        answer += ']';
    } else {
        answer = "{\"@type\":\"ok\"";
    }
    if (const auto extraAt = request.find("\"@extra\":"); extraAt != std::string_view::npos) {
        answer += ",\"@extra\":\"";
        answer += stringMember(request, "@extra");
        answer += '"';
    }
    answer += ",\"@client_id\":1}";
    f.answers.push_back(std::move(answer));
}

} // namespace

BENCH_TDJSON_EXPORT int td_create_client_id()
{
    std::lock_guard lock(fake().mutex);
    return fake().nextClientId++;
}

BENCH_TDJSON_EXPORT void td_send(int, const char *request)
{
    {
        std::lock_guard lock(fake().mutex);
        fake().requests.emplace_back(request);
    }
    fake().requestsWaiting.notify_one();
}

BENCH_TDJSON_EXPORT const char *td_receive(double timeout)
{
    Fake &f = fake();
    std::unique_lock lock(f.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    if (!f.ready.wait_until(lock, deadline, [&] { return !f.answers.empty() || f.updatesToServe || f.interrupts; }))
        return nullptr;
    if (!f.answers.empty()) {
        lastAnswer = std::move(f.answers.front());
        f.answers.pop_front();
        return lastAnswer.c_str();
    }
    if (f.updatesToServe) {
        --f.updatesToServe;
        const std::string &update = f.ring[f.ringPosition];
        f.ringPosition = (f.ringPosition + 1) % f.ring.size();
        return update.c_str();
    }
    --f.interrupts;
    return nullptr;
}

BENCH_TDJSON_EXPORT const char *td_execute(const char *)
{
    return nullptr;
}

/// Lets td_receive hand out `count` more updates from the ring.
BENCH_TDJSON_EXPORT void bench_tdjson_serve_updates(std::uint64_t count)
{
    {
        std::lock_guard lock(fake().mutex);
        fake().updatesToServe += count;
    }
    fake().ready.notify_one();
}

/// How many of the updates that bench_tdjson_serve_updates allowed td_receive has not handed out.
BENCH_TDJSON_EXPORT std::uint64_t bench_tdjson_updates_pending()
{
    std::lock_guard lock(fake().mutex);
    return fake().updatesToServe;
}

/// The updates of the ring, in the order they are served, for a baseline that wants their sizes.
BENCH_TDJSON_EXPORT std::size_t bench_tdjson_ring_size()
{
    return fake().ring.size();
}

BENCH_TDJSON_EXPORT std::size_t bench_tdjson_ring_bytes()
{
    std::size_t bytes = 0;
    for (const auto &update : fake().ring)
        bytes += update.size();
    return bytes;
}

/// Sets how many chats the main chat list has; their objects are built here, not on request.
BENCH_TDJSON_EXPORT void bench_tdjson_set_chat_count(std::size_t count)
{
    std::vector<std::string> updates;
    updates.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        updates.push_back(newChatUpdate(chatIdAt(i)));
    std::lock_guard lock(fake().mutex);
    fake().newChatUpdates = std::move(updates);
    fake().chatsSent = 0;
}

/// Sets the one chat whose history getChatHistory serves: `count` messages (historyMessage), built
/// here, not on request.
BENCH_TDJSON_EXPORT void bench_tdjson_set_history(std::int64_t chatId, std::size_t count)
{
    std::vector<std::string> messages;
    messages.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        messages.push_back(historyMessage(chatId, i));
    std::lock_guard lock(fake().mutex);
    fake().historyChatId = chatId;
    fake().history = std::move(messages);
}

/// Adds a copy of `object` to what bench_tdjson_release_staged hands out.
BENCH_TDJSON_EXPORT void bench_tdjson_stage_update(const char *object)
{
    std::lock_guard lock(fake().mutex);
    fake().staged.emplace_back(object);
}

/// Lets td_receive hand out everything staged, in order, after the answers already waiting.
BENCH_TDJSON_EXPORT void bench_tdjson_release_staged()
{
    {
        std::lock_guard lock(fake().mutex);
        Fake &f = fake();
        if (f.answers.empty())
            f.answers.swap(f.staged);
        else
            std::move(f.staged.begin(), f.staged.end(), std::back_inserter(f.answers));
        f.staged.clear();
    }
    fake().ready.notify_one();
}

/// Ends one waiting td_receive (or the next call) with nothing.
BENCH_TDJSON_EXPORT void bench_tdjson_interrupt_receive()
{
    {
        std::lock_guard lock(fake().mutex);
        ++fake().interrupts;
    }
    fake().ready.notify_one();
}

/// From now on a client's start goes on as an account's that is signed in: its first request brings
/// "authorizationStateWaitTdlibParameters", and "setTdlibParameters" "authorizationStateReady".
BENCH_TDJSON_EXPORT void bench_tdjson_play_sign_in()
{
    std::lock_guard lock(fake().mutex);
    fake().playSignIn = true;
}

/// Drops answers and updates not handed out yet, and starts the chat list's loading over.
BENCH_TDJSON_EXPORT void bench_tdjson_reset()
{
    std::lock_guard lock(fake().mutex);
    fake().requests.clear();
    fake().answers.clear();
    fake().staged.clear();
    fake().chatsSent = 0;
    fake().updatesToServe = 0;
    fake().interrupts = 0;
}
