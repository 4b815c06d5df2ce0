// SPDX-License-Identifier: GPL-3.0-or-later
// One copy of the program per data directory: a running copy's lock holds, however old; a lock
// whose process has gone is taken over.
#include "app/instance_lock.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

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
    EXPECT_FALSE(QFile::exists(QDir(directory).filePath(QString::fromLatin1(InstanceLock::kFileName))));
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

TEST(InstanceLock, AnotherProcesssLockKeepsThisOneOutUntilThatProcessIsKilled)
{
    QTemporaryDir home;
    const QString path = QDir(home.path()).filePath(QString::fromLatin1(InstanceLock::kFileName));
    // util-linux's flock(1) holds the kernel's lock on the file, as a running copy does; killed,
    // it leaves the file behind, as a crashed copy does. (Its sleep does not hold the lock.)
    QProcess holder;
    holder.start(
        QStringLiteral("flock"),
        {QStringLiteral("--nonblock"), QStringLiteral("--close"), path, QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted());
    // flock(1) runs sleep once it holds the lock.
    QProcess sleeping;
    for (int i = 0; i < 200; ++i) {
        sleeping.start(QStringLiteral("pgrep"),
                       {QStringLiteral("-P"), QString::number(holder.processId()), QStringLiteral("sleep")});
        sleeping.waitForFinished();
        if (sleeping.exitCode() == 0)
            break;
        QThread::msleep(10);
    }
    ASSERT_EQ(sleeping.exitCode(), 0) << "flock(1) did not take the lock";
    EXPECT_EQ(InstanceLock(home.path()).status(), Status::HeldByAnotherInstance);

    const pid_t sleep = pid_t(QString::fromLatin1(sleeping.readAllStandardOutput()).trimmed().toLongLong());
    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished());
    if (sleep > 0)
        ::kill(sleep, SIGKILL);
    ASSERT_TRUE(QFile::exists(path));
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
    EXPECT_EQ(lock.errorText(),
              QStringLiteral("cannot create the folder ") + home.filePath(QStringLiteral("file/Corvelle")));
}

} // namespace
} // namespace corvelle::testing
