// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace corvelle {

/// The program's name: the window's title, the welcome screen's heading, the name that the
/// application data folder is named after, and the first word of what the program says on the
/// console.
inline constexpr const char *kApplicationName = "Corvelle";

} // namespace corvelle
