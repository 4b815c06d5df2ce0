// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstddef>

namespace corvelle {

/// Work that runs without anybody waiting for it, such as a disposal that completes on a later
/// turn of the event loop, but that must still end before the program does: a TDLib bridge
/// whose disposal never ends is never destroyed, and its receive thread would still be inside
/// TDLib while the process tears down. The program's exit waits for it (app/shutdown.h).
///
/// Main thread only.
namespace backgroundWork {

/// Runs `task` to its end, counting it as pending until then. A failure is reported like any
/// uncaught error; nobody else hears of it.
void start(QCoro::Task<> task, const char *what);

/// How many started tasks have not ended yet.
std::size_t pending();

/// Runs the event loop until no task is pending or `timeout` has passed. True when none is left.
bool waitUntilDone(std::chrono::milliseconds timeout);

} // namespace backgroundWork

} // namespace corvelle
