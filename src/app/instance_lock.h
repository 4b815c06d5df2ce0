// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace corvelle {

/// Keeps a second copy of the program off a data directory that a running copy uses. TDLib
/// refuses a database that another process has open, which would leave the second copy's user
/// at a spinner; the second copy stops before its window opens instead.
///
/// The lock is the kernel's lock (flock) on a file in the directory, held for the object's life;
/// the file holds the owner's process id, for whoever looks, and goes when the lock is let go.
/// The kernel lets the lock go with the process however it ends, so a file left by a process
/// that crashed or was killed is taken over, and a running process keeps its lock however old
/// the file is. Where the file system has no such locks, a QLockFile (the owner's process id,
/// name and host) stands in, with the same rules.
class InstanceLock {
public:
    enum class Status {
        Acquired,
        /// Another running process holds the lock.
        HeldByAnotherInstance,
        /// The directory or the lock file cannot be made; see errorText().
        Unavailable,
    };

    /// Tries once, without waiting, for the lock file in `directory`, which it makes if missing.
    explicit InstanceLock(const QString &directory);
    ~InstanceLock();

    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Status status() const { return _status; }
    /// Why the lock is unavailable; empty otherwise.
    const QString &errorText() const { return _errorText; }
    QString filePath() const;

    static constexpr const char *kFileName = "corvelle.lock";

private:
    void _lockWithQLockFile();

    QString _directory;
    /// The locked file, while the kernel's lock is held.
    int _descriptor = -1;
    /// Where the file system has no flock.
    std::unique_ptr<QLockFile> _file;
    Status _status = Status::Unavailable;
    QString _errorText;
};

} // namespace corvelle
