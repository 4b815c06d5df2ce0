// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/telegram_update.h"

namespace corvelle {

TelegramUpdate::TelegramUpdate(JsonObject raw)
{
    // The type is read before raw is moved into the shared data on the next line; the other order
    // would read a moved-from object.
    std::string type = raw.typeName().value_or("unknown");
    _data = std::make_shared<const Data>(Data{std::move(type), std::move(raw)});
}

std::string TelegramUpdate::toString() const
{
    return "TelegramUpdate(" + type() + ", " + raw().toString() + ")";
}

} // namespace corvelle
