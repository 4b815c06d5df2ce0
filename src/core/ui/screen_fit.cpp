// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace corvelle {

namespace {

/// The frame that `window` has now, or the assumed one while it has none yet.
QMargins frameOf(const QWidget *window)
{
    if (window && window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        if (!frame.isNull())
            return frame;
    }
    return kAssumedWindowFrame;
}

} // namespace

QSize sizeWithin(QSize wanted, const QRect &available, const QMargins &frame)
{
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    return {std::max(1, std::min(wanted.width(), width)), std::max(1, std::min(wanted.height(), height))};
}

QRect placeWithin(QSize size, QPoint centre, const QRect &available, const QMargins &frame)
{
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(centre);
    // Right and bottom first, so that a window larger than the screen keeps its top-left corner,
    // and with it the title bar, on the screen.
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    return outer.marginsRemoved(frame);
}

void fitOnScreen(QWidget &window)
{
    const QWidget *parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QScreen *screen = parent ? parent->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The dialog has no frame of its own yet; its parent's is the best guess of what it gets.
    const QMargins frame = frameOf(parent);
    const QSize wanted = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
    const QSize size = sizeWithin(wanted.expandedTo(window.minimumSize()), available, frame);
    const QPoint centre = parent ? parent->frameGeometry().center() : available.center();
    const QRect place = placeWithin(size.expandedTo(window.minimumSize()), centre, available, frame);
    window.resize(place.size());
    // A top-level window's position is that of its frame.
    window.move(place.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace corvelle
