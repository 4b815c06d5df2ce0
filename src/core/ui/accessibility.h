// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;
class QWidget;

namespace corvelle {

/// What screen readers see of the window (through QAccessible, which the desktop's
/// accessibility bus carries to them).
///
/// The window is a frame named by its title. The widgets that only arrange others — screens,
/// their bodies, holders, plain QWidget containers — do not appear: their children stand in
/// their place, so that a reader walking the window meets the content at once rather than a
/// stack of nameless fillers. A few widgets say more than Qt knows of them: an alert (a message
/// or error line, announced when it appears) and a busy progress bar.
///
/// Installed once, before the first window is shown.
void installAccessibility();

/// Marks a widget that only arranges others and has no meaning of its own to a reader. A plain
/// QWidget without an accessible name is such a widget already.
void setArrangingOnly(QWidget *widget);

/// Marks a widget whose text a reader should announce as soon as it appears: its accessible
/// name is the text.
void setAlert(QWidget *widget);

/// Marks a widget as a busy progress bar (one that cannot tell how far it is), named for what
/// it waits for.
void setBusyProgress(QWidget *widget, const QString &waitingFor);

/// Tells readers that the alert `widget` now says something else (its name has changed while it
/// was showing).
void announceAlert(QWidget *widget);

} // namespace corvelle
