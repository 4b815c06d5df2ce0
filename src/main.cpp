#include "app/app.h"
#include "app/instance_lock.h"
#include "app/shutdown.h"
#include "core/config/application_data_folder.h"
#include "core/config/application_name.h"
#include "core/error/errors.h"
#include "core/ui/screen.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QString::fromLatin1(corvelle::applicationName));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.corvelle.Corvelle"));

    // One copy per data directory, decided before anything else: a copy that finds another one
    // running says so and ends, without a window and without touching the directory. The
    // message goes to the console only; a dialog would wait for somebody to close it.
    QString dataDirectory;
    try {
        dataDirectory = corvelle::applicationDataFolder();
    } catch (const corvelle::IoException &e) {
        std::fprintf(stderr, "%s cannot use its data folder: %s.\n", corvelle::applicationName, e.message().c_str());
        return 1;
    }
    const corvelle::InstanceLock lock(dataDirectory);
    switch (lock.status()) {
    case corvelle::InstanceLock::Status::Acquired:
        break;
    case corvelle::InstanceLock::Status::HeldByAnotherInstance:
        std::fprintf(stderr, "%s is already running.\n", corvelle::applicationName);
        return 1;
    case corvelle::InstanceLock::Status::Unavailable:
        std::fprintf(stderr, "%s cannot lock its data folder: %s.\n", corvelle::applicationName,
                     qPrintable(lock.errorText()));
        return 1;
    }

    QApplication application(argc, argv);
    // The icon's sizes, rendered from data/io.github.corvelle.Corvelle.svg at build time.
    QIcon icon;
    for (const QFileInfo &size : QDir(QStringLiteral(":/icon")).entryInfoList())
        icon.addFile(size.filePath());
    QApplication::setWindowIcon(icon);
    auto window = std::make_unique<corvelle::ScopeHost>(std::make_unique<corvelle::ServiceScope>());
    window->setChild(new corvelle::App);
    window->resize(480, 800);
    window->show();
    const int status = QApplication::exec();
    corvelle::shutDown(std::move(window));
    return status;
}
