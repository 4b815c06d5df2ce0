// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_lock.h"

#include "app/app_log.h"
#include "core/config/application_data_folder.h"
#include "core/error/errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelle {

namespace {

/// Whether `descriptor` is the file that `path` names now.
bool isNamedBy(int descriptor, const QByteArray &path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(descriptor, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

} // namespace

InstanceLock::InstanceLock(const QString &directory)
    : _directory(directory)
{
    try {
        makeFolder(directory);
    } catch (const IoException &e) {
        _errorText = QString::fromStdString(e.message());
        return;
    }
    const QByteArray path = QFile::encodeName(filePath());
    for (;;) {
        bool made = true;
        int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno == EEXIST) {
            made = false;
            descriptor = ::open(path.constData(), O_RDWR | O_CLOEXEC);
            if (descriptor < 0 && errno == ENOENT)
                continue; // removed meanwhile by the copy that held it
        }
        if (descriptor < 0) {
            _errorText = (errno == EACCES || errno == EPERM ? QStringLiteral("no permission to create ")
                                                            : QStringLiteral("cannot create "))
                + filePath();
            return;
        }
        int locked = 0;
        while ((locked = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
        if (locked != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK) {
                _status = Status::HeldByAnotherInstance;
                return;
            }
            // A file system without flock: QLockFile makes the file itself, and would take an
            // empty one for the lock of a copy it cannot tell has gone.
            if (made)
                ::unlink(path.constData());
            _lockWithQLockFile();
            return;
        }
        // The copy that held the lock before may have removed the file between this open and
        // this lock: a lock on a file that nobody else finds keeps nobody out. Only a lock on
        // the file that the path names now counts.
        if (!isNamedBy(descriptor, path)) {
            ::close(descriptor);
            continue;
        }
        // For whoever looks: which process holds it. Not synced to disk; the lock is the kernel's.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(descriptor, 0) != 0 || ::write(descriptor, pid.data(), pid.size()) != ssize_t(pid.size()))
            qCWarning(lcApp, "The instance lock %s does not hold the process id.", path.constData());
        _descriptor = descriptor;
        _status = Status::Acquired;
        return;
    }
}

void InstanceLock::_lockWithQLockFile()
{
    _file = std::make_unique<QLockFile>(filePath());
    // By default QLockFile also calls a lock stale once it is 30 seconds old. Here a lock is
    // stale only when the process that made it has gone.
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

InstanceLock::~InstanceLock()
{
    // Removed while still locked, so that the next copy finds either this file locked or none.
    // (QLockFile removes the file it holds itself.)
    if (_descriptor >= 0) {
        ::unlink(QFile::encodeName(filePath()).constData());
        ::close(_descriptor);
    }
}

QString InstanceLock::filePath() const
{
    return QDir(_directory).filePath(QString::fromLatin1(kFileName));
}

} // namespace corvelle
