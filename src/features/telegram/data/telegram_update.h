// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"

#include <memory>
#include <string>

namespace corvelle {

/// One object from TDLib that answers no pending request. Immutable, and cheap to pass around:
/// copies share the one object, and two updates are equal only when they are the same one.
class TelegramUpdate {
public:
    /// The type is the object's "@type" when that is a string, "unknown" otherwise.
    explicit TelegramUpdate(JsonObject raw);

    const std::string &type() const { return _data->type; }
    const JsonObject &raw() const { return _data->raw; }
    /// "TelegramUpdate(type, {key: value, ...})".
    std::string toString() const;

    friend bool operator==(const TelegramUpdate &a, const TelegramUpdate &b) { return a._data == b._data; }

private:
    struct Data {
        std::string type;
        JsonObject raw;
    };
    std::shared_ptr<const Data> _data;
};

} // namespace corvelle
