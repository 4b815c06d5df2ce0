// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_request_correlator.h"

#include <utility>

namespace corvelle {

std::string TdlibRequestCorrelator::registerRequest(Completer<JsonObject> completion)
{
    std::string id = "req" + std::to_string(_nextId);
    ++_nextId;
    _pending.emplace(id, std::move(completion));
    return id;
}

bool TdlibRequestCorrelator::tryComplete(JsonObject &object)
{
    const Json *extra = object.view().find("@extra");
    if (!extra || !extra->is_string())
        return false;
    const auto entry = _pending.find(extra->get_ref<const std::string &>());
    if (entry == _pending.end())
        return false;
    Completer<JsonObject> completion = std::move(entry->second);
    _pending.erase(entry);
    completion.complete(std::move(object));
    return true;
}

void TdlibRequestCorrelator::cancel(const std::string &id)
{
    _pending.erase(id);
}

void TdlibRequestCorrelator::failAll(const std::exception_ptr &error)
{
    // Taken out first: a completion may send a request, which registers anew.
    auto ending = std::exchange(_pending, {});
    for (auto &[id, completion] : ending)
        completion.completeError(error);
}

} // namespace corvelle
