// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdjson_ffi_bindings.h"

#include "core/error/errors.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace corvelle {

namespace {

#ifdef _WIN32
std::string lastSystemError()
{
    return "error code " + std::to_string(::GetLastError());
}
void *openLibrary(const char *name)
{
    return reinterpret_cast<void *>(::LoadLibraryA(name));
}
void *lookUp(void *library, const char *name)
{
    return reinterpret_cast<void *>(::GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
std::string lastSystemError()
{
    const char *reason = ::dlerror();
    return reason ? reason : "unknown reason";
}
// TDLib exports well over a hundred thousand symbols (its bundled OpenSSL and zlib among them),
// uses them itself and is linked to bind them all at load. Opened the ordinary way, each of its
// own references is first looked up in the global scope, in the program and in every library
// that Qt brings along, before TDLib's own definition is found: loading it into this program
// took half as long again as loading it into a bare one (85 ms against 55 ms on an idle machine),
// and a library in that scope with the same names (the system's zlib, which Qt loads) would take
// over TDLib's own calls. RTLD_DEEPBIND puts
// TDLib's own definitions first; what it does not define (the C library) still comes from the
// global scope. The sanitizers' runtimes refuse libraries opened that way, so sanitized builds
// open it the ordinary way.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVELLE_DLOPEN_DEEPBIND 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CORVELLE_DLOPEN_DEEPBIND 0
#endif
#endif
#ifndef CORVELLE_DLOPEN_DEEPBIND
#define CORVELLE_DLOPEN_DEEPBIND 1
#endif
void *openLibrary(const char *name)
{
    return ::dlopen(name, RTLD_NOW | RTLD_LOCAL | (CORVELLE_DLOPEN_DEEPBIND ? RTLD_DEEPBIND : 0));
}
void *lookUp(void *library, const char *name)
{
    ::dlerror();
    return ::dlsym(library, name);
}
#endif

template<typename Fn>
Fn resolve(void *library, const char *name)
{
    void *symbol = lookUp(library, name);
    if (!symbol) {
        throw ArgumentError("Failed to look up symbol '" + std::string(name) + "' in "
                            + TdjsonFfiBindings::libraryFileName() + ": " + lastSystemError());
    }
    return reinterpret_cast<Fn>(symbol);
}

} // namespace

const char *TdjsonFfiBindings::libraryFileName()
{
#if defined(_WIN32)
    return "tdjson.dll";
#elif defined(__APPLE__)
    return "libtdjson.dylib";
#else
    return "libtdjson.so";
#endif
}

TdjsonFfiBindings::TdjsonFfiBindings()
{
    // The library stays loaded for the rest of the process: TDLib's own threads live in it.
    void *library = _loadLibrary();
    _tdCreateClientId = resolve<int (*)()>(library, "td_create_client_id");
    _tdSend = resolve<void (*)(int, const char *)>(library, "td_send");
    _tdReceive = resolve<const char *(*)(double)>(library, "td_receive");
    _tdExecute = resolve<const char *(*)(const char *)>(library, "td_execute");
}

void *TdjsonFfiBindings::_loadLibrary()
{
    void *library = openLibrary(libraryFileName());
    if (!library) {
        throw ArgumentError("Failed to load dynamic library '" + std::string(libraryFileName())
                            + "': " + lastSystemError());
    }
    return library;
}

int TdjsonFfiBindings::createClientId()
{
    return _tdCreateClientId();
}

void TdjsonFfiBindings::send(int clientId, const JsonObject &request)
{
    const NativeText text = _encode(request);
    _tdSend(clientId, text.get());
    // `text` is released here, whether or not td_send returned normally.
}

void TdjsonFfiBindings::send(int clientId, const JsonObject &request, const std::string &extra)
{
    if (request.contains("@extra")) {
        JsonObject tagged = request;
        tagged.set("@extra", extra);
        send(clientId, tagged);
        return;
    }
    // The request's text with the member spliced in before its closing brace: what the tagged
    // copy would give, without building the copy.
    std::string json = request.dump();
    std::string member = json.size() > 2 ? ",\"@extra\":" : "\"@extra\":";
    member += Json(extra).dump();
    json.insert(json.size() - 1, member);
    const NativeText text = _copy(json);
    _tdSend(clientId, text.get());
}

std::optional<JsonObject> TdjsonFfiBindings::receive(double timeoutSeconds)
{
    const char *text = _tdReceive(timeoutSeconds);
    if (!text)
        return std::nullopt;
    // The text stays TDLib's; it is read here, before the next call, and never released by us.
    return _decode(text);
}

std::optional<JsonObject> TdjsonFfiBindings::execute(const JsonObject &request)
{
    const NativeText text = _encode(request);
    const char *answer = _tdExecute(text.get());
    if (!answer)
        return std::nullopt;
    // Like td_receive's, the answer stays TDLib's and is read before the next call.
    return _decode(answer);
}

TdjsonFfiBindings::NativeText TdjsonFfiBindings::_encode(const JsonObject &request)
{
    return _copy(request.dump());
}

TdjsonFfiBindings::NativeText TdjsonFfiBindings::_copy(const std::string &json)
{
    char *memory = static_cast<char *>(std::malloc(json.size() + 1));
    if (!memory)
        throw std::bad_alloc();
    std::memcpy(memory, json.data(), json.size());
    memory[json.size()] = '\0';
    return NativeText(memory, &std::free);
}

JsonObject TdjsonFfiBindings::_decode(const char *text)
{
    // Text beyond the size limit is refused without reading it to its end.
    return JsonObject::parse(std::string_view(text, ::strnlen(text, JsonObject::kMaxTextBytes + 1)));
}

} // namespace corvelle
