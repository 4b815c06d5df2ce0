// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scope/error_report.h"

#include "core/error/errors.h"
#include "core/scope/dependency_error.h"
#include "core/scope/scope_log.h"

#include <QDebug>
#include <QString>

namespace corvelle {

void reportUncaughtError(const std::exception_ptr &error, std::string_view where, const StackTrace &caughtAt)
{
    if (DependencyError::isDependencyError(error))
        return;
    StackTrace trace = stackTraceOf(error);
    // The default `caughtAt` is evaluated at the call, so the fallback trace starts from the
    // caller.
    if (trace.isEmpty())
        trace = caughtAt;
    const std::string report =
        "Uncaught error in " + std::string(where) + ": " + errorText(error) + "\n" + trace.toString();
    // noquote() stops QDebug from quoting and escaping the string, which would turn the trace's
    // line breaks into "\n".
    qCCritical(lcScope).noquote() << QString::fromStdString(report);
}

} // namespace corvelle
