// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scope/scope_log.h"

namespace corvelle {

Q_LOGGING_CATEGORY(lcScope, "corvelle.scope", QtWarningMsg)

} // namespace corvelle
