// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/connection_settings.h"

#include "core/ui/screen.h"
#include "features/connection/presentation/connection_settings_dialog.h"
#include "features/telegram/application/telegram_providers.h"

#include <QWidget>

namespace corvelle {

void openConnectionSettings(QWidget *from)
{
    QWidget *window = from->window();
    if (auto *open = window->findChild<ConnectionSettingsDialog *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto *dialog = new ConnectionSettingsDialog(ScopeHost::scopeOf(from).read(telegramServiceProvider), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog speaks to the client of the screen that opened it: when that screen goes (the
    // session ended, and the sign-in starts over on a new client), so does the dialog.
    QObject::connect(from, &QObject::destroyed, dialog, &QWidget::close);
    dialog->open();
}

} // namespace corvelle
