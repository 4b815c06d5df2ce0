// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_channel.h"

#include "support/event_loop.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>

namespace corvelle {
namespace {

using namespace std::chrono_literals;
using testing::runUntil;

/// Asks from another thread, as a second copy of the program asks from its own process, while
/// this thread's event loop serves.
bool askWhileServing(const QString &directory, std::chrono::milliseconds timeout = 2000ms)
{
    auto answer = std::async(std::launch::async, [&] { return InstanceServer::askToRaise(directory, timeout); });
    runUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }, timeout + 2000ms);
    return answer.get();
}

TEST(InstanceChannel, ASecondStartReachesTheRunningCopyUntilItStopsListening)
{
    QTemporaryDir folder;
    EXPECT_FALSE(InstanceServer::askToRaise(folder.path(), 500ms)) << "nobody listens yet";

    InstanceServer server;
    QSignalSpy raises(&server, &InstanceServer::raiseRequested);
    ASSERT_TRUE(server.listen(folder.path()));
    EXPECT_TRUE(askWhileServing(folder.path()));
    EXPECT_TRUE(askWhileServing(folder.path()));
    EXPECT_EQ(raises.count(), 2);

    server.close();
    EXPECT_FALSE(askWhileServing(folder.path(), 500ms)) << "a closing copy takes no requests";
    EXPECT_EQ(raises.count(), 2);
}

TEST(InstanceChannel, TheSocketLeftByACopyThatIsGoneIsReplaced)
{
    QTemporaryDir folder;
    {
        InstanceServer gone;
        ASSERT_TRUE(gone.listen(folder.path()));
    }
    // A crashed copy leaves its socket behind, bound and with nobody listening; Qt's close
    // removes it, so make one the way a crash leaves it: bound, then closed without unlinking.
    const QByteArray path = QFile::encodeName(folder.filePath(QString::fromLatin1(InstanceServer::kSocketName)));
    const int leftover = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(leftover, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(std::size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(leftover, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ::close(leftover);
    struct stat status {};
    ASSERT_EQ(::stat(path.constData(), &status), 0);
    ASSERT_TRUE(S_ISSOCK(status.st_mode)) << "a real socket file, as a crash leaves it";

    InstanceServer server;
    QSignalSpy raises(&server, &InstanceServer::raiseRequested);
    ASSERT_TRUE(server.listen(folder.path()));
    EXPECT_TRUE(askWhileServing(folder.path()));
    EXPECT_EQ(raises.count(), 1);
}

TEST(InstanceChannel, AHolderThatNeverAnswersIsGivenUpOnAtTheDeadline)
{
    // A copy that hangs: its socket listens (the kernel takes the connection and the request),
    // but nothing reads or answers.
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QString::fromLatin1(InstanceServer::kSocketName)));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(InstanceServer::askToRaise(folder.path(), 300ms)) << "no answer is no raise";
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, 5s) << "it waits until its deadline, not for ever";
    ::close(fd);
}

TEST(InstanceChannel, TheSocketIsTheUsersAloneWhateverTheUmask)
{
    QTemporaryDir folder;
    // A umask that would let everybody in: the socket's own mode must win.
    const mode_t previous = ::umask(0);
    InstanceServer server;
    const bool listening = server.listen(folder.path());
    ::umask(previous);
    ASSERT_TRUE(listening);
    struct stat status {};
    const QByteArray path = QFile::encodeName(folder.filePath(QString::fromLatin1(InstanceServer::kSocketName)));
    ASSERT_EQ(::stat(path.constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(InstanceChannel, AnythingButTheOneRequestIsIgnored)
{
    QTemporaryDir folder;
    InstanceServer server;
    QSignalSpy raises(&server, &InstanceServer::raiseRequested);
    ASSERT_TRUE(server.listen(folder.path()));
    const QString path = folder.filePath(QString::fromLatin1(InstanceServer::kSocketName));
    for (const QByteArray &text : {QByteArray("quit\n"), QByteArray("raise"), QByteArray(100000, 'r'), QByteArray()}) {
        QLocalSocket client;
        client.connectToServer(path);
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write(text);
        client.flush();
        // The server answers by closing (or, for silence, by its own time-out), never by raising.
        ASSERT_TRUE(runUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000ms))
            << text.left(20).toStdString();
    }
    EXPECT_EQ(raises.count(), 0);
    EXPECT_TRUE(askWhileServing(folder.path())) << "and it still serves";
}

} // namespace
} // namespace corvelle
