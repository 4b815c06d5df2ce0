// Bytes as td_receive could return them: the fake TDLib hands them out up to their first NUL, the
// real bindings decode them, and what comes out takes the inbox handler's path (the correlator,
// then an update and its text form). Whatever the bytes, the result is an object within the
// limits or a FormatException, and an object survives a trip through its JSON text unchanged.
#include "core/error/errors.h"
#include "features/telegram/data/tdjson_ffi_bindings.h"
#include "features/telegram/data/tdlib_request_correlator.h"
#include "features/telegram/domain/telegram_service.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    push(reinterpret_cast<const char *>(data), size);
    std::optional<corvelle::JsonObject> object;
    try {
        object = bindings->receive(0.0);
    } catch (const corvelle::FormatException &) {
        return 0;
    }
    if (!object)
        fail("the pushed text was not received");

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
