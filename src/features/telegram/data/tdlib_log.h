// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"

#include <QLoggingCategory>

#include <string>

namespace corvelle {

/// "corvelle.tdlib": the bridge and everything that reads or writes TDLib's JSON. Its debug lines name
/// each request sent (its "@type" and "@extra"), each object received (its "@type", the "@extra" of an
/// answer, the code and message of an error) and nothing else of them: the other fields hold phone
/// numbers, codes, passwords, keys and what people write.
/// Warnings and criticals show; debug and info lines only when turned on, e.g. with
/// QT_LOGGING_RULES="corvelle.tdlib.debug=true". No secret goes into any of them, at any level.
Q_DECLARE_LOGGING_CATEGORY(lcTdlib)

/// What the log says of an object received from TDLib: its "@type", the "@extra" that ties an
/// answer to its request, and an error's code and message (TDLib's own words for what went wrong,
/// such as PHONE_CODE_INVALID, which name the fault and never quote what was sent). Nothing else.
std::string receivedForLog(const JsonObject &object);

} // namespace corvelle
