#include "app/instance_lock.h"

#include "core/config/application_data_folder.h"
#include "core/error/errors.h"

#include <QDir>

namespace corvelle {

InstanceLock::InstanceLock(const QString &directory)
    : _directory(directory)
{
    try {
        makeFolder(directory);
    } catch (const IoException &e) {
        _errorText = QString::fromStdString(e.message());
        return;
    }
    _file = std::make_unique<QLockFile>(filePath());
    // By default QLockFile also calls a lock stale once it is 30 seconds old, and then only the
    // file system's flock, where it has one, keeps a running copy's lock from being taken over.
    // Here a lock is stale only when the process that made it has gone.
    _file->setStaleLockTime(0);
    if (_file->tryLock(0)) {
        _status = Status::Acquired;
        return;
    }
    switch (_file->error()) {
    case QLockFile::LockFailedError:
        _status = Status::HeldByAnotherInstance;
        break;
    case QLockFile::PermissionError:
        _errorText = QStringLiteral("no permission to create ") + filePath();
        break;
    default:
        _errorText = QStringLiteral("cannot create ") + filePath();
        break;
    }
}

InstanceLock::~InstanceLock() = default; // QLockFile removes the file it holds

QString InstanceLock::filePath() const
{
    return QDir(_directory).filePath(QString::fromLatin1(fileName));
}

} // namespace corvelle
