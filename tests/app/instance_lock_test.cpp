// One copy of the program per data directory: a running copy's lock holds, however old; a lock
// whose process has gone is taken over.
#include "app/instance_lock.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

using Status = InstanceLock::Status;

TEST(InstanceLock, HeldUntilReleasedThenAvailableAgain)
{
    QTemporaryDir home;
    const QString directory = home.filePath(QStringLiteral("Corvelle")); // made by the lock
    {
        InstanceLock first(directory);
        ASSERT_EQ(first.status(), Status::Acquired);
        EXPECT_TRUE(QFile::exists(first.filePath()));
        EXPECT_EQ(InstanceLock(directory).status(), Status::HeldByAnotherInstance);
    }
    EXPECT_FALSE(QFile::exists(QDir(directory).filePath(QString::fromLatin1(InstanceLock::fileName))));
    EXPECT_EQ(InstanceLock(directory).status(), Status::Acquired);
}

TEST(InstanceLock, ARunningInstanceKeepsItsLockHoweverOld)
{
    QTemporaryDir home;
    InstanceLock running(home.path());
    ASSERT_EQ(running.status(), Status::Acquired);
    // Older than the 30 seconds after which QLockFile would otherwise call the lock stale.
    QFile file(running.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(InstanceLock(home.path()).status(), Status::HeldByAnotherInstance);
}

TEST(InstanceLock, TheLockOfAProcessThatHasGoneIsTakenOver)
{
    QTemporaryDir home;
    QByteArray contents;
    QString path;
    {
        InstanceLock crashed(home.path());
        ASSERT_EQ(crashed.status(), Status::Acquired);
        path = crashed.filePath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    // The same lock, left behind by a process that no longer runs.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    contents.replace(0, contents.indexOf('\n'), QByteArray::number(pid));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    InstanceLock next(home.path());
    EXPECT_EQ(next.status(), Status::Acquired);
}

TEST(InstanceLock, UnavailableWhenTheDirectoryCannotBeMade)
{
    QTemporaryDir home;
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    InstanceLock lock(home.filePath(QStringLiteral("file/Corvelle")));
    EXPECT_EQ(lock.status(), Status::Unavailable);
    EXPECT_EQ(lock.errorText(), QStringLiteral("cannot create the folder ") + home.filePath(QStringLiteral("file/Corvelle")));
}

} // namespace
} // namespace corvelle::testing
