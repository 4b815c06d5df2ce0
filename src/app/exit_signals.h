// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace corvelle {

/// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal, the terminal closing)
/// take the program down the way closing its window does. The signal handler only writes the
/// signal's number into a pipe (the self-pipe), whose reading end the event loop watches; the
/// exit itself runs on the main thread, from the event loop. A further signal after the first
/// ends the process at once, by the signal's default action, for a user who will not wait.
///
/// One at a time: the handlers are process-wide. The previous handlers come back when it goes.
class ExitSignals : public QObject {
    Q_OBJECT

public:
    /// Installs the handlers; `onFirstSignal` runs on the main thread after the first signal.
    explicit ExitSignals(std::function<void()> onFirstSignal, QObject *parent = nullptr);
    ~ExitSignals() override;

    ExitSignals(const ExitSignals &) = delete;
    ExitSignals &operator=(const ExitSignals &) = delete;

private:
    void _readSignal();

    std::function<void()> _onFirstSignal;
    QSocketNotifier *_notifier = nullptr;
};

} // namespace corvelle
