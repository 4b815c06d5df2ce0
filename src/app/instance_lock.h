#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace corvelle {

/// Keeps a second copy of the program off a data directory that a running copy uses. TDLib
/// refuses a database that another process has open, which would leave the second copy's user
/// at a spinner; the second copy stops before its window opens instead.
///
/// The lock is a file in the directory (QLockFile: the owner's process id, name and host), held
/// for the object's life. A lock left by a process that no longer runs, such as one that
/// crashed or was killed, is taken over. A lock of a running process is never taken over,
/// however old it is.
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

    static constexpr const char *fileName = "corvelle.lock";

private:
    QString _directory;
    std::unique_ptr<QLockFile> _file;
    Status _status = Status::Unavailable;
    QString _errorText;
};

} // namespace corvelle
