// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/config/application_data_folder.h"

#include "core/error/errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/statvfs.h>
#include <unistd.h>

namespace corvelle {

// Finds and creates the folder for the program's data, and tests whether data can be written
// there. Failures in applicationDataFolder and makeFolder throw an IoException, while
// dataFolderWriteProblem hands back the system's reason as text. That check makes the folder,
// writes a probe file, then measures the free space, and stops at the first step that fails.
QString applicationDataFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        throw IoException("no application data folder is known on this system");
    makeFolder(path);
    return path;
}

std::optional<QString> dataFolderWriteProblem(const QString &folder)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        return QString::fromLocal8Bit(error.message().c_str());
    if (!std::filesystem::is_directory(path, error))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));

    // A file written and removed again: a read-only file system or a folder without write
    // permission refuses it, whatever the folder's mode bits say to a privileged user.
    const std::string probe = path + "/.corvelle-write-check";
    const int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Creating an empty file can succeed on a full disk, so a real block of data is written too.
    const char block[4096] = {};
    const bool written = ::write(file, block, sizeof block) == ssize_t(sizeof block);
    // Saved before close and unlink, which may overwrite errno.
    const int writeErrno = errno;
    ::close(file);
    ::unlink(probe.c_str());
    if (!written)
        return QString::fromLocal8Bit(std::strerror(writeErrno ? writeErrno : ENOSPC));

    // With 4096-byte fragments, 2048 free ones are 8388608 bytes, exactly the minimum, and pass;
    // 2047 do not. If statvfs itself fails, no problem is reported.
    struct statvfs disk = {};
    if (::statvfs(path.c_str(), &disk) == 0
        && static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize) < kMinimumFreeDataBytes)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return std::nullopt;
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw IoException("cannot create the folder " + path.toStdString());
}

} // namespace corvelle
