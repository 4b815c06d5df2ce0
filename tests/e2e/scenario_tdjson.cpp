// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the fake TDLib (tests/support/fake_tdjson.cpp, built into the same library) into a
// scripted server for the program run as a whole, where no test code shares the process. When
// the environment variable FAKE_TDJSON_SCENARIO names a JSON file, every request is appended,
// one JSON text a line, to the file that the scenario's "request_log" names, and answered by the
// first of the scenario's "rules" whose "request" members all equal the request's:
//
//   {"request_log": "/tmp/requests.jsonl",
//    "rules": [{"request": {"@type": "getChat", "chat_id": 42}, "replies": [{"@type": "chat", ...}]}]}
//
// A reply that is not an update ("@type" not beginning with "update") carries the request's
// "@extra", as TDLib's answers do. Without a rule for it, "close" is answered as TDLib answers
// it: "authorizationStateClosing", then "authorizationStateClosed"; and "setOption" with "ok". A rule with "once": true is
// used for one request only (so that a request can go unanswered the first time, say), and the
// next rule that matches answers the requests after it.
//
// With "cue_file": a path, updates come on the test's cue as well: whenever a file appears at that
// path, each of its lines (a JSON text) is sent as it stands, in order, and the file is removed.
// The test writes the file elsewhere and renames it into place, so that it is read whole.
//
// With "notifications": true, the fake sends TDLib's notification updates after the updates that
// call for them, as TDLib would (tests/support/fake_tdjson_notifications.cpp).
//
// A string in a reply of the form "$request/a/b" stands for what the request holds at that JSON
// pointer (/a/b), so that an answer can echo what was asked: the text of a sent message, say.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

extern "C" void fake_tdjson_push(const char *data, std::size_t length);
extern "C" void fake_tdjson_set_responder(void (*responder)(void *, const char *), void *context);
extern "C" void fake_tdjson_emulate_notifications(int on);

namespace {

using nlohmann::json;

struct Scenario {
    std::string requestLog;
    std::mutex rulesInUse; // requests may come from more than one thread
    json rules;
};

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "fake tdjson scenario: %s\n", why.c_str());
    std::abort();
}

json authorizationState(const char *state)
{
    return {{"@type", "updateAuthorizationState"}, {"authorization_state", {{"@type", state}}}};
}

bool matches(const json &pattern, const json &request)
{
    for (const auto &[key, value] : pattern.items()) {
        if (!request.contains(key) || request[key] != value)
            return false;
    }
    return true;
}

/// The reply with each "$request/..." string replaced by what the request holds there.
json echoed(const json &reply, const json &request)
{
    if (reply.is_string()) {
        const std::string &text = reply.get_ref<const std::string &>();
        if (text.rfind("$request/", 0) != 0)
            return reply;
        const json::json_pointer pointer(text.substr(std::string("$request").size()));
        if (!request.contains(pointer))
            fail("a reply asks for what the request does not hold: " + text);
        return request.at(pointer);
    }
    if (!reply.is_structured())
        return reply;
    json out = reply;
    for (auto member = out.begin(); member != out.end(); ++member)
        *member = echoed(*member, request);
    return out;
}

/// Runs inside td_send, after the fake has recorded the request.
void play(void *context, const char *text)
{
    auto &scenario = *static_cast<Scenario *>(context);
    if (!scenario.requestLog.empty()) {
        std::ofstream log(scenario.requestLog, std::ios::app);
        log << text << '\n';
    }
    const json request = json::parse(text, nullptr, false);
    if (!request.is_object())
        return;
    json replies = json::array();
    bool ruled = false;
    {
        const std::lock_guard lock(scenario.rulesInUse);
        for (auto rule = scenario.rules.begin(); rule != scenario.rules.end(); ++rule) {
            if (matches(rule->value("request", json::object()), request)) {
                replies = rule->value("replies", json::array());
                ruled = true;
                if (rule->value("once", false))
                    scenario.rules.erase(rule);
                break;
            }
        }
    }
    if (!ruled && request.value("@type", "") == "close")
        replies = {authorizationState("authorizationStateClosing"), authorizationState("authorizationStateClosed")};
    if (!ruled && request.value("@type", "") == "setOption")
        replies = {json{{"@type", "ok"}}};
    for (json reply : replies) {
        reply = echoed(reply, request);
        if (request.contains("@extra") && reply.value("@type", "").rfind("update", 0) != 0)
            reply["@extra"] = request["@extra"];
        const std::string answer = reply.dump();
        fake_tdjson_push(answer.data(), answer.size());
    }
}

/// Sends the updates of each cue file that appears at `path`, for as long as the program runs.
void followCues(std::string path)
{
    const std::string taken = path + ".taken";
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::rename(path.c_str(), taken.c_str()) != 0)
            continue;
        std::ifstream file(taken);
        for (std::string line; std::getline(file, line);) {
            if (line.empty())
                continue;
            if (!json::accept(line))
                fail("a cue that is not JSON: " + line);
            fake_tdjson_push(line.data(), line.size());
        }
        file.close();
        std::remove(taken.c_str());
    }
}

/// Reads the scenario when the library is loaded, before the program's first request.
[[gnu::constructor]] void loadScenario()
{
    const char *path = std::getenv("FAKE_TDJSON_SCENARIO");
    if (!path || !*path)
        return;
    std::ifstream file(path);
    if (!file)
        fail(std::string("cannot read ") + path);
    const json scenario = json::parse(file, nullptr, false);
    if (!scenario.is_object() || !scenario.value("rules", json()).is_array())
        fail(std::string("not an object with a list of \"rules\": ") + path);
    // Lives as long as the library, which the program never unloads.
    static Scenario playing{scenario.value("request_log", ""), {}, scenario["rules"]};
    fake_tdjson_set_responder(play, &playing);
    fake_tdjson_emulate_notifications(scenario.value("notifications", false) ? 1 : 0);
    if (const std::string cues = scenario.value("cue_file", ""); !cues.empty())
        std::thread(followCues, cues).detach();
}

} // namespace
