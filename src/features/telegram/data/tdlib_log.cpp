// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/data/tdlib_log.h"

#include "features/telegram/data/lenient_json.h"

namespace corvelle {

// Defines the log category, silent below warnings by default, and builds the one-line summary of a
// received object from a few named fields.
Q_LOGGING_CATEGORY(lcTdlib, "corvelle.tdlib", QtWarningMsg)

std::string receivedForLog(const JsonObject &object)
{
    const Json *json = &object.json();
    const std::string *type = stringMemberAt(json, "@type");
    std::string said = type ? *type : std::string("an object without a type");
    // An error without a readable code is reported with 0, so {"@type":"error","message":"X"}
    // gives "error 0 X".
    if (type && *type == "error")
        said.append(" ")
            .append(std::to_string(int64MemberAt(json, "code").value_or(0)))
            .append(" ")
            .append(stringAt(json, "message"));
    if (const std::string *extra = stringMemberAt(json, "@extra"))
        said.append(" (@extra ").append(*extra).append(")");
    return said;
}

} // namespace corvelle
