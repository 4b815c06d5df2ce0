// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

namespace corvelle {

/// "corvelle.connection": the proxy settings dialog. Never a proxy's password or secret.
/// Warnings and criticals show; debug and info lines only when turned on, e.g. with
/// QT_LOGGING_RULES="corvelle.connection.debug=true". No secret goes into any of them, at any level.
Q_DECLARE_LOGGING_CATEGORY(lcConnection)

} // namespace corvelle
