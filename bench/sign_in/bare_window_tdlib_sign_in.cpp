// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the sign-in figures: a bare Qt Widgets window with a button, which, once it is
// on screen, is clicked; the click loads the same TDLib by the same bare name, starts a client,
// gives it the same start-up parameters as the program, and once TDLib asks for the phone number
// the window shows a phone number field, on its own layout, and paints it. It prints the time
// from the click to that paint in microseconds, and the process's peak resident memory then in
// KiB. Nothing else: no receive thread (the main thread waits in td_receive), no scope, no
// screens. Usage: corvelle_bench_bare_window_tdlib_sign_in <data directory>
#include "core/config/version.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

/// Notes the first paint of one widget.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *widget) { widget->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen = seen || event->type() == QEvent::Paint;
        return false;
    }
};

void runUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

/// Loads TDLib and waits, on this thread, until it asks for the phone number.
bool reachPhoneNumber(const std::string &dataDirectory)
{
    void *library = ::dlopen("libtdjson.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return false;
    }
    auto createClientId = reinterpret_cast<int (*)()>(::dlsym(library, "td_create_client_id"));
    auto send = reinterpret_cast<void (*)(int, const char *)>(::dlsym(library, "td_send"));
    auto receive = reinterpret_cast<const char *(*)(double)>(::dlsym(library, "td_receive"));

    using Json = nlohmann::ordered_json;
    const int client = createClientId();
    send(client, Json{{"@type", "setLogVerbosityLevel"}, {"new_verbosity_level", 1}}.dump().c_str());
    for (;;) {
        const char *text = receive(10.0);
        if (!text) {
            std::fprintf(stderr, "TDLib said nothing for 10 seconds\n");
            return false;
        }
        const Json object = Json::parse(text);
        if (object.value("@type", "") != "updateAuthorizationState")
            continue;
        const std::string state = object["authorization_state"].value("@type", "");
        if (state == "authorizationStateWaitTdlibParameters") {
            const Json parameters = {{"@type", "setTdlibParameters"},
                                     {"database_directory", dataDirectory + "/tdlib"},
                                     {"use_message_database", true},
                                     {"use_secret_chats", false},
                                     {"api_id", 12345},
                                     {"api_hash", "0123456789abcdef0123456789abcdef"},
                                     {"system_language_code", "en"},
                                     {"device_model", "Desktop"},
                                     {"application_version", corvelle::kApplicationVersion}};
            send(client, parameters.dump().c_str());
        } else if (state == "authorizationStateWaitPhoneNumber") {
            return true;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data directory>\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Continue with Telegram"));
    layout->addWidget(new QLabel(QStringLiteral("Corvelle")), 0, Qt::AlignHCenter);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    window.setWindowTitle(QStringLiteral("Corvelle"));
    window.resize(480, 800);
    FirstPaint welcome(button);
    window.show();
    runUntil(welcome.seen);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Phone number"));
    FirstPaint phoneForm(field);
    bool reached = false;
    QObject::connect(button, &QPushButton::clicked, [&] {
        reached = reachPhoneNumber(argv[1]);
        button->hide();
        layout->addWidget(field);
    });
    const auto start = std::chrono::steady_clock::now();
    button->click();
    if (!reached)
        return 1;
    runUntil(phoneForm.seen);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%lld %ld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()),
                peakResidentKiB());
    std::fflush(stdout);
    // Nothing here needs TDLib's orderly close: the data directory is thrown away.
    std::_Exit(0);
}
