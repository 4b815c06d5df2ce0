// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace corvelle {

/// The application's data folder (QStandardPaths::AppDataLocation, `$XDG_DATA_HOME/Corvelle` on
/// Linux), made if missing. The instance lock and TDLib's database live there. Throws an
/// IoException when the system names no such folder or it cannot be made.
QString applicationDataFolder();

/// The space that the data folder's disk must have left for the program to start: TDLib's
/// database and its binary log grow by up to a few megabytes at a time.
inline constexpr long long kMinimumFreeDataBytes = 8LL << 20;

/// Why the program cannot keep its data in `folder`, as the reason of the system call that
/// failed ("Read-only file system", "Permission denied", "No space left on device", ...), or
/// nothing when it can: the folder (and those above it) can be made, a file can be written in it
/// and removed again, and its disk has kMinimumFreeDataBytes left. Leaves nothing behind in the
/// folder but the folder itself.
std::optional<QString> dataFolderWriteProblem(const QString &folder);

/// Makes the folder `path` and any folder above it that is missing. Throws an IoException when
/// that fails.
void makeFolder(const QString &path);

} // namespace corvelle
