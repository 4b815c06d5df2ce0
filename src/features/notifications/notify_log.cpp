// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/notifications/notify_log.h"

namespace corvelle {

Q_LOGGING_CATEGORY(lcNotify, "corvelle.notify", QtWarningMsg)

} // namespace corvelle
