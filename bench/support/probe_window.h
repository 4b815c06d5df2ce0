// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the probes share (the programs that a benchmark starts, which measure themselves): the
// program's window as main.cpp makes it, and a deadline past which the probe gives up.
#include "app/app.h"
#include "core/ui/screen.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvelle::bench {

/// Names the application as main.cpp does, ends the process with status 1 (saying that `awaited`
/// did not appear) if it still runs a minute from now, and shows the program's window: the App in
/// a ScopeHost of its own, at the program's size. Call after the QApplication is made.
inline std::unique_ptr<ScopeHost> showProgramWindow(const char *awaited)
{
    QApplication::setApplicationName(QStringLiteral("Corvelle"));
    QTimer::singleShot(60000, [awaited] {
        std::fprintf(stderr, "%s did not appear within a minute\n", awaited);
        std::_Exit(1);
    });
    auto window = std::make_unique<ScopeHost>(std::make_unique<ServiceScope>());
    window->setChild(new App);
    window->resize(480, 800);
    window->show();
    return window;
}

} // namespace corvelle::bench
