// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/connection/connection_log.h"

namespace corvelle {

Q_LOGGING_CATEGORY(lcConnection, "corvelle.connection", QtWarningMsg)

} // namespace corvelle
