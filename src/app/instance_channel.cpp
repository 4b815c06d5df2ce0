// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_channel.h"

#include "app/app_log.h"
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvelle {

namespace {

constexpr std::string_view kRaise = "raise\n";
constexpr std::string_view kRaised = "raised\n";
/// A client that says nothing within this time is dropped.
constexpr int kClientTimeoutMs = 2000;

QString socketPath(const QString &directory)
{
    return QDir(directory).filePath(QString::fromLatin1(InstanceServer::kSocketName));
}

/// The socket's address, or nothing when the path is too long for one.
std::optional<sockaddr_un> addressOf(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || std::size_t(native.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    return address;
}

/// Waits until `fd` has `events` or `deadline` passes.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, int(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

/// A connected second start: what it has said so far, and its time limit.
struct InstanceServer::Client {
    std::unique_ptr<QSocketNotifier> readable;
    std::string said;
    QTimer timeout;
};

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
{
}

InstanceServer::~InstanceServer()
{
    close();
}

bool InstanceServer::listen(const QString &directory)
{
    close();
    const QString path = socketPath(directory);
    const auto fail = [&](const char *what) {
        qCWarning(lcApp, "Cannot listen for other starts of the program on %s: %s: %s", qPrintable(path), what,
                  std::strerror(errno));
        if (_listening >= 0)
            ::close(_listening);
        _listening = -1;
        return false;
    };
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address) {
        errno = ENAMETOOLONG;
        return fail("the path");
    }
    _listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (_listening < 0)
        return fail("socket");
    // The socket file takes the socket's own mode at bind: the user's alone from the start,
    // whatever the umask and the folder allow.
    if (::fchmod(_listening, S_IRUSR | S_IWUSR) != 0)
        return fail("fchmod");
    // Only the holder of the instance lock gets here, so a socket file already there is a
    // leftover of a copy that is gone.
    ::unlink(address->sun_path);
    if (::bind(_listening, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0)
        return fail("bind");
    if (::listen(_listening, 8) != 0) {
        ::unlink(address->sun_path);
        return fail("listen");
    }
    _path = path;
    _notifier = std::make_unique<QSocketNotifier>(_listening, QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &InstanceServer::_acceptAll);
    return true;
}

void InstanceServer::close()
{
    for (const auto &[fd, client] : _clients)
        ::close(fd);
    _clients.clear();
    if (_listening < 0)
        return;
    _notifier.reset();
    ::close(_listening);
    _listening = -1;
    ::unlink(QFile::encodeName(_path).constData());
    _path.clear();
}

void InstanceServer::_acceptAll()
{
    for (;;) {
        const int fd = ::accept4(_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // EAGAIN: none left; anything else: this one is gone
        auto client = std::make_unique<Client>();
        client->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(client->readable.get(), &QSocketNotifier::activated, this, [this, fd] { _read(fd); });
        // One that says nothing goes.
        client->timeout.setSingleShot(true);
        connect(&client->timeout, &QTimer::timeout, this, [this, fd] { _drop(fd); });
        client->timeout.start(kClientTimeoutMs);
        _clients.emplace(fd, std::move(client));
    }
}

void InstanceServer::_read(int fd)
{
    const auto found = _clients.find(fd);
    if (found == _clients.end())
        return;
    Client &client = *found->second;
    char buffer[64];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got > 0)
        client.said.append(buffer, std::size_t(got));
    // Wait for the whole word, unless what came already differs from it or the client is done.
    if (got > 0 && client.said.size() < kRaise.size() && kRaise.substr(0, client.said.size()) == client.said)
        return;
    const bool asked = client.said == kRaise;
    if (asked)
        (void)::send(fd, kRaised.data(), kRaised.size(), MSG_NOSIGNAL);
    _drop(fd);
    if (asked)
        Q_EMIT raiseRequested();
}

void InstanceServer::_drop(int fd)
{
    // Posted deletion: this may run inside one of the client's own notifier or timer calls.
    const auto found = _clients.find(fd);
    if (found == _clients.end())
        return;
    std::unique_ptr<Client> client = std::move(found->second);
    _clients.erase(found);
    client->readable->setEnabled(false);
    client->timeout.stop();
    ::close(fd);
    QTimer::singleShot(0, this, [gone = std::shared_ptr<Client>(std::move(client))] {});
}

bool InstanceServer::askToRaise(const QString &directory, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::optional<sockaddr_un> address = addressOf(socketPath(directory));
    if (!address)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const auto answered = [&] {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0) {
            // A full backlog makes a local connect wait; a missing socket or listener refuses.
            if (errno != EAGAIN && errno != EINPROGRESS)
                return false;
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
                return false;
        }
        if (::send(fd, kRaise.data(), kRaise.size(), MSG_NOSIGNAL) != ssize_t(kRaise.size()))
            return false;
        std::string heard;
        while (heard.size() < kRaised.size()) {
            if (!waitFor(fd, POLLIN, deadline))
                return false;
            char buffer[16];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got == 0)
                return false;
            if (got < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                return false;
            }
            heard.append(buffer, std::size_t(got));
        }
        return heard == kRaised;
    }();
    ::close(fd);
    return answered;
}

} // namespace corvelle
