// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace corvelle {

/// The native face of TDLib's JSON library: three of its four entry points, resolved when the
/// bindings are made. Each thread that calls TDLib makes bindings of its own.
class TdjsonFfiBindings {
public:
    /// Opens the library by its bare file name (the platform's usual search decides where it is
    /// found; our build puts the pinned copy beside the program) and resolves td_create_client_id,
    /// td_send, td_receive and td_execute, in that order. Raises an ArgumentError that names the file or
    /// the entry point, with the platform's reason.
    TdjsonFfiBindings();

    /// The library's file name on this platform.
    static const char *libraryFileName();

    int createClientId();
    /// Hands the request to TDLib and returns at once; TDLib keeps nothing of it. A request that
    /// has no JSON form raises an ArgumentError before any native memory is taken.
    void send(int clientId, const JsonObject &request);
    /// The same for `request` with "@extra" set to `extra`: it goes last, as JsonObject::set
    /// would add it, or in the place of an "@extra" that the request has. The request itself is
    /// neither copied nor changed.
    void send(int clientId, const JsonObject &request, const std::string &extra);
    /// The next object from TDLib, or nothing when `timeoutSeconds` passed without one. Text that
    /// is not strict UTF-8, not JSON or not an object, or that exceeds JsonObject's size or
    /// nesting limits, raises a FormatException.
    std::optional<JsonObject> receive(double timeoutSeconds);
    /// Runs a request that TDLib answers synchronously, on the calling thread and outside any
    /// client (setting its log's verbosity, say). Returns the answer, or nothing when TDLib gives
    /// none; an answer that cannot be read raises a FormatException.
    std::optional<JsonObject> execute(const JsonObject &request);

private:
    using NativeText = std::unique_ptr<char, void (*)(void *)>;

    static void *_loadLibrary();
    static NativeText _encode(const JsonObject &request);
    static NativeText _copy(const std::string &json);
    static JsonObject _decode(const char *text);

    int (*_tdCreateClientId)();
    void (*_tdSend)(int, const char *);
    const char *(*_tdReceive)(double);
    const char *(*_tdExecute)(const char *);
};

} // namespace corvelle
