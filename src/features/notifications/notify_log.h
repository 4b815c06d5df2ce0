// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

namespace corvelle {

/// "corvelle.notify": desktop notifications and the unread count: a notification shown or replaced
/// (by chat id, never its text), the session bus's state.
/// Warnings and criticals show; debug and info lines only when turned on, e.g. with
/// QT_LOGGING_RULES="corvelle.notify.debug=true". No secret goes into any of them, at any level.
Q_DECLARE_LOGGING_CATEGORY(lcNotify)

} // namespace corvelle
