// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include "core/scope/provider.h"

#include <memory>
#include <optional>

class QSettings;
class QWidget;

namespace corvelle {

/// The window's size on a first run, and whenever the saved place cannot be used.
inline constexpr QSize kDefaultWindowSize{480, 800};

/// Whether a saved window geometry (the window's own area, without the frame) can be used on
/// the screens there are now (their available areas): it can when enough of it lies on one of
/// them to take hold of and move it: a strip along its top edge, where the title bar is, at least
/// 48 pixels wide and 48 high (or the window's height, if less). An empty geometry is refused.
bool isUsableWindowGeometry(const QRect &saved, const QList<QRect> &screens);

/// The window's size on a first run on a screen whose available area is `available` (logical
/// pixels): the default size, shrunk where needed so that the window and the frame that it is
/// likely to get fit inside the area.
QSize firstWindowSize(const QRect &available);

/// Gives `window` the size and position it had when it last closed, as `settings` keep them, if
/// they are usable on the screens now, shrunk to fit the screen they lie on; otherwise the first
/// size (firstWindowSize) on the window's screen, in the place that the window system chooses.
void restoreWindowGeometry(QWidget &window, QSettings &settings);

/// Keeps the window's size and position (as they are when neither maximized nor full screen)
/// in `settings`.
void saveWindowGeometry(const QWidget &window, QSettings &settings);

/// Where the window's geometry and the width of the chat list beside a conversation are kept:
/// the program's settings, which its entry point puts in the scope. A scope without them (a
/// test's) keeps nothing.
extern const Provider<std::shared_ptr<QSettings>> windowSettingsProvider;

/// The chat list's width beside a conversation, as last left, if it was ever set.
std::optional<int> savedChatListWidth(QSettings &settings);
void saveChatListWidth(QSettings &settings, int width);

} // namespace corvelle
