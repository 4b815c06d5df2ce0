// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exit_signals.h"

#include "core/error/errors.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvelle {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};
std::atomic<int> signalsSeen{0};
struct sigaction previous[std::size(kSignals)];

static_assert(std::atomic<int>::is_always_lock_free, "the handler must not take a lock");

/// Only what is safe in a signal handler: an atomic counter, write(2), and for a repeated
/// signal, its default action.
void onSignal(int number)
{
    const int savedErrno = errno;
    if (signalsSeen.fetch_add(1) > 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

ExitSignals::ExitSignals(std::function<void()> onFirstSignal, QObject *parent)
    : QObject(parent)
    , _onFirstSignal(std::move(onFirstSignal))
{
    if (pipeEnds[0] != -1)
        throw StateError("Only one ExitSignals may exist at a time.");
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw IoException(std::string("Cannot make the pipe for exit signals: ") + std::strerror(errno));
    signalsSeen = 0;
    _notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &ExitSignals::_readSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &previous[i]);
}

ExitSignals::~ExitSignals()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    delete _notifier;
    _notifier = nullptr;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void ExitSignals::_readSignal()
{
    unsigned char bytes[16];
    bool any = false;
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0)
        any = true;
    if (any && _onFirstSignal)
        _onFirstSignal();
}

} // namespace corvelle
