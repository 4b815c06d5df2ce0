// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the sign-in figure: the window exactly as main.cpp makes it, over the
// real TDLib beside the executable. Once the welcome screen is on screen, it clicks "Continue
// with Telegram" and prints the time, in microseconds, until the phone number form has been
// painted, and the process's peak resident memory then, in KiB. The data directory is the one of the environment (XDG_DATA_HOME), which the
// benchmark makes fresh for each run.
#include "features/onboarding/presentation/welcome_screen.h"
#include "support/probe_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

/// Notes the first paint of a widget that `matches` accepts.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool(QWidget *)> matches)
        : _matches(std::move(matches))
    {
        qApp->installEventFilter(this);
    }
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && _matches(static_cast<QWidget *>(watched)))
            seen = true;
        return false;
    }

private:
    std::function<bool(QWidget *)> _matches;
};

long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void runUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const auto shown = corvelle::bench::showProgramWindow("the phone number form");
    corvelle::ScopeHost &window = *shown;

    const QString continueLabel = QString::fromLatin1(corvelle::WelcomeScreen::kContinueLabel);
    auto isContinue = [&](QWidget *widget) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        return button && button->text() == continueLabel;
    };
    FirstPaint welcome(isContinue);
    runUntil(welcome.seen);
    // Let whatever the first frame left behind run, as it would before a person's click.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    QAbstractButton *button = nullptr;
    for (auto *candidate : window.findChildren<QAbstractButton *>())
        if (isContinue(candidate))
            button = candidate;
    FirstPaint phoneForm([](QWidget *widget) {
        return qobject_cast<QLineEdit *>(widget) && widget->accessibleName() == QStringLiteral("Phone number");
    });

    const auto start = std::chrono::steady_clock::now();
    button->click();
    // The flag is set inside the paint; the event loop hands the frame over before it returns.
    runUntil(phoneForm.seen);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%lld %ld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()),
                peakResidentKiB());
    std::fflush(stdout);
    // Nothing here needs TDLib's orderly close: the data directory is thrown away.
    std::_Exit(0);
}
