// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the idle figure: the window exactly as main.cpp makes it, over the
// stand-in TDLib (linked, so the program's bare-name load finds it), which plays an account that
// is signed in and has 50 chats. Once the welcome screen is on screen, it clicks "Continue with
// Telegram"; once the chat list shows the chats and a few seconds have passed for what the load
// started (photos asked for, read marks), it prints "idle" and from then on does nothing of its
// own: the benchmark hides the window and counts the process's wake-ups. The data directory is
// the one of the environment (XDG_DATA_HOME), which the benchmark makes fresh for each run.
#include "features/chats/presentation/chat_list_screen.h"
#include "features/onboarding/presentation/welcome_screen.h"
#include "support/bench_tdjson_control.h"
#include "support/probe_window.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kChats = 50;

/// Runs the event loop until `done` holds, checking after each event.
template<typename Condition>
void runUntil(Condition done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// The main chat list's view once it shows every chat.
bool chatListShown(const QWidget &window)
{
    for (auto *view : window.findChildren<QListView *>())
        if (view->accessibleName() == QString::fromLatin1(corvelle::ChatListScreen::kBarTitle) && view->isVisible()
            && view->model() && view->model()->rowCount() == kChats)
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    bench_tdjson_play_sign_in();
    bench_tdjson_set_chat_count(kChats);
    QApplication application(argc, argv);
    const auto shown = corvelle::bench::showProgramWindow("the chat list");
    const QWidget &window = *shown;

    const QString continueLabel = QString::fromLatin1(corvelle::WelcomeScreen::kContinueLabel);
    QAbstractButton *button = nullptr;
    runUntil([&] {
        for (auto *candidate : window.findChildren<QAbstractButton *>())
            if (candidate->text() == continueLabel && candidate->isVisible())
                button = candidate;
        return button != nullptr;
    });
    button->click();
    runUntil([&] { return chatListShown(window); });

    bool settled = false;
    QTimer::singleShot(3000, [&settled] { settled = true; });
    runUntil([&] { return settled; });
    std::printf("idle\n");
    std::fflush(stdout);
    return QApplication::exec();
}
