// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes as td_receive could return them: the fake TDLib hands them out up to their first NUL, the
// real bindings decode them, and what comes out takes the inbox handler's path (the correlator,
// then an update and its text form). Whatever the bytes, the result is an object within the
// limits or a FormatException, and an object survives a trip through its JSON text unchanged.
#include "core/error/errors.h"
#include "features/telegram/data/tdjson_ffi_bindings.h"
#include "features/telegram/data/tdlib_request_correlator.h"
#include "features/telegram/data/telegram_update.h"
#include "features/telegram/domain/telegram_service.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <utility>
#include <vector>
#include <algorithm>

namespace {

using Push = void (*)(const char *, std::size_t);

Push push = nullptr;
corvelle::TdjsonFfiBindings *bindings = nullptr;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "receive_decode: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    bindings = new corvelle::TdjsonFfiBindings(); // opens the fake, first on LD_LIBRARY_PATH
    void *fake = ::dlopen(corvelle::TdjsonFfiBindings::libraryFileName(), RTLD_NOW | RTLD_NOLOAD);
    push = fake ? reinterpret_cast<Push>(::dlsym(fake, "fake_tdjson_push")) : nullptr;
    if (!push)
        fail("the fake TDLib is not the library on LD_LIBRARY_PATH");
    return 0;
}

/// How deep `value` nests (a scalar: 0, an empty list: 1), counted without recursion.
static std::size_t depthOf(const corvelle::Json &value)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const corvelle::Json *, std::size_t>> open{{&value, 0}};
    while (!open.empty()) {
        const auto [item, depth] = open.back();
        open.pop_back();
        if (!item->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto &child : *item)
            open.emplace_back(&child, depth + 1);
    }
    return deepest;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    push(reinterpret_cast<const char *>(data), size);
    std::optional<corvelle::JsonObject> object;
    bool refused = false;
    try {
        object = bindings->receive(0.0);
    } catch (const corvelle::FormatException &) {
        refused = true;
    }
    if (!refused && !object)
        fail("the pushed text was not received");

    // The oracle: nlohmann's own parser on the same text (up to its first NUL, as TDLib's C
    // string ends there), held to the same limits, must accept what the program accepts, with
    // the same object, and refuse what it refuses.
    const char *text = reinterpret_cast<const char *>(data);
    const std::string_view received(text, ::strnlen(text, size));
    const corvelle::Json expected = corvelle::Json::parse(received, nullptr, false);
    const bool acceptable = !expected.is_discarded() && expected.is_object()
        && received.size() <= corvelle::JsonObject::kMaxTextBytes
        && depthOf(expected) <= corvelle::JsonObject::kMaxDepth;
    if (refused) {
        if (acceptable)
            fail("the program refused a text that nlohmann's parser takes within the limits");
        return 0;
    }
    if (!acceptable)
        fail("the program took a text that nlohmann's parser refuses or that lies beyond the limits");
    if (object->view().json() != expected)
        fail("the program's object differs from nlohmann's");

    corvelle::TdlibRequestCorrelator correlator;
    corvelle::JsonObject offered = *object;
    if (correlator.tryComplete(offered))
        fail("an empty correlator took an object");
    const corvelle::TelegramUpdate update(std::move(*object));
    (void)update.toString();
    if (update.type() != update.raw().typeName().value_or("unknown"))
        fail("the update's type is not the object's \"@type\"");
    if (corvelle::JsonObject::parse(update.raw().dump()) != update.raw())
        fail("the object changed on its way through its JSON text");
    return 0;
}
