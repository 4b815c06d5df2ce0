// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/data_folder_problem.h"

#include "app/window_geometry.h"
#include "core/config/application_name.h"
#include "core/ui/app_bar.h"
#include "core/ui/message_panel.h"
#include "core/ui/theme.h"

#include <QApplication>

#include <QScreen>
#include <QVBoxLayout>

namespace corvelle {

QString dataFolderProblemText(const QString &folder, const QString &reason)
{
    return QStringLiteral("%1 cannot write to its data folder: %2 (%3). Make room on its disk or make the "
                          "folder writable, then start %1 again.")
        .arg(QString::fromLatin1(kApplicationName), folder, reason);
}

std::unique_ptr<QWidget> dataFolderProblemWindow(const QString &folder, const QString &reason)
{
    // The application's look, as App gives it to the usual window.
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        applyTheme(*application);
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QString::fromLatin1(kApplicationName));
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QString::fromLatin1(kApplicationName)));
    layout->addWidget(new MessagePanel(dataFolderProblemText(folder, reason)), 1);
    window->resize(window->screen() ? firstWindowSize(window->screen()->availableGeometry()) : kDefaultWindowSize);
    return window;
}

} // namespace corvelle
