// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/async/completer.h"
#include "core/json/json_object.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace corvelle {

/// The requests that wait for their answer, keyed by the request id that goes out as "@extra"
/// and that TDLib copies into its answer. Ids are "req0", "req1", ... and never repeat within
/// one correlator, whatever became of earlier requests. Main thread only.
class TdlibRequestCorrelator {
public:
    /// Stores `completion` under a fresh id and returns the id.
    std::string registerRequest(Completer<JsonObject> completion);

    /// Takes `object` when its "@extra" names a waiting request: the entry is removed first and
    /// then its completion gets the whole object, moved out of `object`, so an answer completes a
    /// request at most once and is never copied. Returns false, and leaves `object` as it is, for
    /// everything else (no "@extra", not a string, unknown or timed-out id).
    bool tryComplete(JsonObject &object);

    /// Forgets the request; an unknown id is ignored.
    void cancel(const std::string &id);

    /// Ends every waiting request with `error`: no answer will come for them.
    void failAll(const std::exception_ptr &error);

    std::size_t pendingCount() const { return _pending.size(); }

private:
    std::unordered_map<std::string, Completer<JsonObject>> _pending;
    std::int64_t _nextId = 0;
};

} // namespace corvelle
