// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace corvelle {

/// What the window says when the program cannot write to its data folder: "Corvelle cannot
/// write to its data folder: ", the folder and the reason, and what to do about it.
QString dataFolderProblemText(const QString &folder, const QString &reason);

/// The window that the program shows instead of its screens when it cannot write to its data
/// folder: the application bar and the message, at the default size. Nothing is started and
/// nothing is written anywhere.
std::unique_ptr<QWidget> dataFolderProblemWindow(const QString &folder, const QString &reason);

} // namespace corvelle
