// SPDX-License-Identifier: GPL-3.0-or-later
// The correlator against a model of itself. The input is a script, one step a line: "r" registers
// a request, "c" and a number cancels "req" and that number, anything else is parsed as an object
// and offered to tryComplete. tryComplete must take an object exactly when its "@extra" is a
// string naming a waiting request, complete that request with the very object, and leave every
// other request alone; ids never repeat. Each step costs the model O(log n): a request the model
// still holds is checked as uncompleted when it is taken or cancelled and once more at the end, so
// a stray completion is caught without a pass over every waiting request after every step.
#include "core/error/errors.h"
#include "features/telegram/data/tdlib_request_correlator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

namespace {

using namespace corvelle;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "correlator: %s\n", what);
    std::abort();
}

/// What a completed request got; the completer is read without a coroutine.
JsonObject delivered(const Completer<JsonObject> &completion)
{
    return completion.operator co_await().await_resume();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view script(reinterpret_cast<const char *>(data), size);
    TdlibRequestCorrelator correlator;
    std::map<std::string, Completer<JsonObject>> waiting; // the model
    std::set<std::string> used;
    while (!script.empty()) {
        const auto end = script.find('\n');
        const std::string_view step = script.substr(0, end);
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);

        if (step == "r") {
            Completer<JsonObject> completion;
            const std::string id = correlator.registerRequest(completion);
            if (!used.insert(id).second)
                fail("an id was given twice");
            waiting.emplace(id, completion);
        } else if (step.size() > 1 && step.front() == 'c') {
            const std::string id = "req" + std::string(step.substr(1));
            correlator.cancel(id);
            if (const auto it = waiting.find(id); it != waiting.end()) {
                if (it->second.isCompleted())
                    fail("a waiting request was completed");
                waiting.erase(it);
            }
        } else {
            // Most lines of a fuzzed script are no JSON at all. What the JSON library does not
            // accept the program's parser does not either (the decoding target checks that), and
            // asking it costs no exception: the time goes to the correlator instead.
            if (!Json::accept(step))
                continue;
            std::optional<JsonObject> object;
            try {
                object = JsonObject::parse(step);
            } catch (const FormatException &) {
                continue;
            }
            const Json *extra = object->view().find("@extra");
            const auto named = extra && extra->is_string() ? waiting.find(extra->get<std::string>()) : waiting.end();
            if (named != waiting.end() && named->second.isCompleted())
                fail("a waiting request was completed");
            JsonObject offered = *object; // tryComplete may move what it takes
            const bool taken = correlator.tryComplete(offered);
            if (taken != (named != waiting.end()))
                fail("tryComplete took what it should not, or left what it should take");
            if (taken) {
                if (!named->second.isCompleted() || delivered(named->second) != *object)
                    fail("the request did not get the very object");
                waiting.erase(named);
            }
        }
        if (correlator.pendingCount() != waiting.size())
            fail("the pending table differs from the model");
    }
    for (const auto &[id, completion] : waiting)
        if (completion.isCompleted())
            fail("a waiting request was completed");
    return 0;
}
