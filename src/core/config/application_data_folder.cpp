#include "core/config/application_data_folder.h"

#include "core/error/errors.h"

#include <QDir>
#include <QStandardPaths>

namespace corvelle {

QString applicationDataFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        throw IoException("no application data folder is known on this system");
    makeFolder(path);
    return path;
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw IoException("cannot create the folder " + path.toStdString());
}

} // namespace corvelle
