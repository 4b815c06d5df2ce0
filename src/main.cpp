// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"
#include "app/app_log.h"
#include "app/data_folder_problem.h"
#include "app/exit_signals.h"
#include "app/instance_channel.h"
#include "app/instance_lock.h"
#include "app/shutdown.h"
#include "app/window_geometry.h"
#include "core/config/application_data_folder.h"
#include "core/config/application_name.h"
#include "core/error/errors.h"
#include "core/ui/accessibility.h"
#include "core/ui/screen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

/// How long a start waits for a copy of the program that is still closing (its window gone,
/// TDLib closing its client) to end.
constexpr std::chrono::milliseconds kClosingWait{10000};
constexpr std::chrono::milliseconds kRaiseAnswerWait{2000};

enum class Start { Run, AlreadyRunning, Failed };

/// Takes the data folder's instance lock, or hands the start over to the copy that holds it.
/// A copy that listens is running: it is asked to raise its window and this start ends. One that
/// does not listen is closing (or still starting): the lock is tried again until it comes free
/// or the wait is over.
Start takeInstanceLock(std::optional<corvelle::InstanceLock> &lock, const QString &dataDirectory)
{
    const QDeadlineTimer deadline(kClosingWait);
    bool saidWaiting = false;
    for (;;) {
        lock.emplace(dataDirectory);
        switch (lock->status()) {
        case corvelle::InstanceLock::Status::Acquired:
            return Start::Run;
        case corvelle::InstanceLock::Status::Unavailable:
            return Start::Failed;
        case corvelle::InstanceLock::Status::HeldByAnotherInstance:
            break;
        }
        if (corvelle::InstanceServer::askToRaise(dataDirectory, kRaiseAnswerWait) || deadline.hasExpired())
            return Start::AlreadyRunning;
        if (!saidWaiting) {
            // Said once, so that whoever started this copy knows why no window shows yet.
            std::fprintf(stderr, "Waiting for the copy of %s that is closing.\n", corvelle::kApplicationName);
            std::fflush(stderr);
            saidWaiting = true;
        }
        // Nothing to wake this start when the lock comes free: it looks again shortly.
        QThread::msleep(100);
    }
}

/// The windows' icon: its sizes, rendered from data/io.github.corvelle.Corvelle.svg at build time.
/// Read as PNG by Qt's own reader: left to find the format itself, a reader loads every image
/// format plugin installed (and the libraries they need, libjpeg among them) to ask each whether
/// it reads PNG, at every start.
void setApplicationIcon()
{
    QIcon icon;
    for (const QFileInfo &size : QDir(QStringLiteral(":/icon")).entryInfoList()) {
        QImageReader reader(size.filePath(), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull())
            qCWarning(corvelle::lcApp, "The window icon %s cannot be read: %s", qPrintable(size.filePath()),
                      qPrintable(reader.errorString()));
        else
            icon.addPixmap(QPixmap::fromImage(image));
    }
    QApplication::setWindowIcon(icon);
}

/// Calls `then` once, right after `window` has painted its first frame: for what the window
/// manager wants of the window but its first frame does not need (its icon).
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget &window, std::function<void()> then)
        : QObject(&window)
        , _then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // On the next turn of the event loop: the frame goes to the screen after painting.
            QTimer::singleShot(0, std::move(_then));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> _then;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QString::fromLatin1(corvelle::kApplicationName));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.corvelle.Corvelle"));

    // One copy per data directory, decided before anything else: a copy that finds another one
    // running hands over to it and ends, without a window and without touching the directory.
    // The message goes to the console only; a dialog would wait for somebody to close it.
    const QString dataDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dataDirectory.isEmpty()) {
        std::fprintf(stderr, "%s knows no data folder on this system.\n", corvelle::kApplicationName);
        return 1;
    }
    std::optional<corvelle::InstanceLock> lock;
    std::optional<QString> problem;
    switch (takeInstanceLock(lock, dataDirectory)) {
    case Start::Run:
        // Only the lock's holder looks further: a second start touches nothing.
        problem = corvelle::dataFolderWriteProblem(dataDirectory);
        break;
    case Start::AlreadyRunning:
        std::fprintf(stderr, "%s is already running.\n", corvelle::kApplicationName);
        return 1;
    case Start::Failed:
        problem = corvelle::dataFolderWriteProblem(dataDirectory).value_or(lock->errorText());
        break;
    }
    // A folder that cannot be written (not made, read-only, its disk full) is said in the window,
    // where the user looks, instead of a spinner that never ends; nothing else starts.
    if (problem) {
        std::fprintf(stderr, "%s cannot write to its data folder: %s (%s).\n", corvelle::kApplicationName,
                     qPrintable(dataDirectory), qPrintable(*problem));
        QApplication application(argc, argv);
        setApplicationIcon();
        corvelle::installAccessibility();
        const auto window = corvelle::dataFolderProblemWindow(dataDirectory, *problem);
        window->show();
        QApplication::exec();
        return 1;
    }

    QApplication application(argc, argv);
    corvelle::installAccessibility();
    // Closing the window, the session's end and Ctrl+C all leave through the same door.
    const corvelle::ExitSignals exitSignals([] { QApplication::closeAllWindows(); });

    const auto settings = std::make_shared<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                      QString::fromLatin1(corvelle::kApplicationName),
                                                      QString::fromLatin1(corvelle::kApplicationName));
    auto scope = std::make_unique<corvelle::ServiceScope>();
    scope->overrideWith(corvelle::windowSettingsProvider, [settings](corvelle::CreationContext &) { return settings; });
    auto window = std::make_unique<corvelle::ScopeHost>(std::move(scope));
    window->setChild(new corvelle::App);
    corvelle::restoreWindowGeometry(*window, *settings);
    new AfterFirstFrame(*window, setApplicationIcon);
    window->show();

    corvelle::InstanceServer instances;
    QObject::connect(&instances, &corvelle::InstanceServer::raiseRequested, window.get(), [&window] {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    });
    instances.listen(dataDirectory);

    const int status = QApplication::exec();
    // From here a new start waits for this one to end rather than asking it for its window.
    instances.close();
    corvelle::saveWindowGeometry(*window, *settings);
    corvelle::shutDown(std::move(window));
    return status;
}
