// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

namespace corvelle {

/// "corvelle.app": the window, its routes, the instance lock and the exit (src/app and main.cpp).
/// Warnings and criticals show; debug and info lines only when turned on, e.g. with
/// QT_LOGGING_RULES="corvelle.app.debug=true". No secret goes into any of them, at any level.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace corvelle
