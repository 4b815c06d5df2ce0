// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace corvelle {

/// The frame that a window is assumed to get from the window manager until it has one to
/// measure: a title bar and thin borders, in logical pixels.
inline constexpr QMargins kAssumedWindowFrame{4, 32, 4, 4};

/// `wanted` (a window's own area) shrunk where needed so that the window, with `frame` around
/// it, fits inside `available` (a screen's available area); never below one pixel.
QSize sizeWithin(QSize wanted, const QRect &available, const QMargins &frame);

/// The place of a window of `size` (its own area) centred on `centre`, then moved as little as
/// needed so that the window and its `frame` lie inside `available`, title bar first: when even
/// the fitted window is too large, its top-left corner stays on the screen.
QRect placeWithin(QSize size, QPoint centre, const QRect &available, const QMargins &frame);

/// Sizes and places a top-level window (a dialog, say) so that it lies wholly inside the
/// available area of the screen it opens on: no larger than its size (or its size hint, before
/// it was sized) allows, centred over its parent's window, or over the screen without one. The
/// window's minimum size still wins: its contents must be able to shrink (a scroll area).
void fitOnScreen(QWidget &window);

} // namespace corvelle
