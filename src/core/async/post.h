// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <utility>

namespace corvelle {

/// Runs `fn` on a later turn of the main thread's event loop, after everything posted before
/// it. Dropped if `context` is gone by then.
template<typename Fn>
void postLater(QObject *context, Fn &&fn)
{
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}

template<typename Fn>
void postLater(Fn &&fn)
{
    postLater(QCoreApplication::instance(), std::forward<Fn>(fn));
}

} // namespace corvelle
