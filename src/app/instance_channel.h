// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>

class QSocketNotifier;

namespace corvelle {

/// How a second start reaches the running copy of the program: a local (Unix domain) socket in
/// the data folder (beside the instance lock), on which the running copy listens while its
/// window is open. A start that finds the data folder locked asks the running copy to bring its
/// window to the front and ends; one whose request nobody takes (the copy is closing) waits for
/// the lock.
///
/// The socket is the user's own (its folder and the socket's permissions, read and write for the
/// user alone); what comes through it is one fixed word, and anything else is ignored. It is
/// served with the system's sockets and the event loop's notifiers rather than Qt Network, which
/// would load a dozen libraries (Kerberos among them) at every start for this one word.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    /// Listens in `directory`, replacing a socket file that a copy which no longer runs left
    /// behind (whoever holds the instance lock owns the name). False, with a warning, if it
    /// cannot; the program runs on without it.
    bool listen(const QString &directory);
    /// Stops listening and removes the socket file: later starts then wait for the lock.
    void close();

    /// Asks the copy listening in `directory` to raise its window. True once that copy has
    /// confirmed it; false if none listens or none answers within `timeout`.
    static bool askToRaise(const QString &directory, std::chrono::milliseconds timeout);

    static constexpr const char *kSocketName = "corvelle.socket";

Q_SIGNALS:
    /// A second start asked for the window.
    void raiseRequested();

private:
    struct Client;

    void _acceptAll();
    void _read(int fd);
    void _drop(int fd);

    int _listening = -1;
    QString _path;
    std::unique_ptr<QSocketNotifier> _notifier;
    std::map<int, std::unique_ptr<Client>> _clients;
};

} // namespace corvelle
