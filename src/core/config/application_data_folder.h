#pragma once

#include <QString>

namespace corvelle {

/// The application's data folder (QStandardPaths::AppDataLocation, `$XDG_DATA_HOME/Corvelle` on
/// Linux), made if missing. The instance lock and TDLib's database live there. Throws an
/// IoException when the system names no such folder or it cannot be made.
QString applicationDataFolder();

/// Makes the folder `path` and any folder above it that is missing. Throws an IoException when
/// that fails.
void makeFolder(const QString &path);

} // namespace corvelle
