// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_log.h"

namespace corvelle {

Q_LOGGING_CATEGORY(lcApp, "corvelle.app", QtWarningMsg)

} // namespace corvelle
