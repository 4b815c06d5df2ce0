// SPDX-License-Identifier: GPL-3.0-or-later
// Figures that need a fresh process for every sample: start-up and the start of sign-in.
//
// Start-up: from the moment the process is started to its first frame on the X server, and the
// process's peak resident memory at that moment, for the real `corvelle` and for a bare Qt
// Widgets window (startup/bare_window.cpp). Nothing in either program knows it is measured:
// this launcher watches the X server (run it under Xvfb). It asks to hear of every top-level
// window that is created and of what is drawn into it (the DAMAGE extension), and takes the
// moment when everything in the window has been drawn. Qt gives its windows no background for
// the server to fill, so that is the first frame the program flushes; that the welcome screen is
// in it (and not on a later turn) is a unit test's business (tests/app/first_frame_test.cpp).
//
// Sign-in: each run gets an empty data directory; the programs time themselves and print
// microseconds and their peak resident memory (sign_in/).
//
// Idle: the bare window, and the program signed in over the stand-in TDLib (idle/), each hidden
// once ready (its window unmapped, as a desktop does on minimising it): how often the process's
// threads were put on a processor over a minute, read from /proc every half second.
#include <benchmark/benchmark.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path binDirectory()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

/// A fresh directory, removed with everything in it when the object goes.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        std::string pattern = (fs::temp_directory_path() / "corvelle-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory");
        path = pattern;
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

/// A child process started with posix_spawn; its standard output can be read through a pipe.
class Child {
public:
    Child(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnvironment, bool captureOutput)
    {
        std::vector<std::string> environment;
        for (char **entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            bool replaced = false;
            for (const auto &extra : extraEnvironment)
                replaced |= variable.substr(0, variable.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
            if (!replaced)
                environment.push_back(variable);
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char *> args, envp;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        for (const auto &e : environment)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (captureOutput) {
            if (::pipe(pipeEnds) != 0)
                throw std::runtime_error("pipe failed");
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
            posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        }
        const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (captureOutput) {
            ::close(pipeEnds[1]);
            _output = pipeEnds[0];
        }
        if (failed)
            throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    }

    ~Child()
    {
        if (_output >= 0)
            ::close(_output);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    /// The next line the child writes, without its end; nothing if none comes within `timeout`.
    std::optional<std::string> readLine(std::chrono::seconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        std::string line;
        while (Clock::now() < deadline) {
            pollfd readable{_output, POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0)
                continue;
            char c;
            if (::read(_output, &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return line;
            line += c;
        }
        return std::nullopt;
    }

    /// How many times each of the child's threads has been put on a processor so far (the second
    /// figure of /proc/<pid>/task/<tid>/schedstat), by thread: each wake-up is one.
    std::map<long, long long> timesScheduled() const
    {
        std::map<long, long long> byThread;
        std::error_code ignored;
        for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
            std::ifstream stat(task.path() / "schedstat");
            long long onCpu = 0, waiting = 0, slices = 0;
            if (stat >> onCpu >> waiting >> slices)
                byThread[std::strtol(task.path().filename().c_str(), nullptr, 10)] = slices;
        }
        return byThread;
    }

    /// Everything the child writes until it exits.
    std::string readAll()
    {
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(_output, buffer, sizeof buffer)) > 0;)
            text.append(buffer, std::size_t(n));
        return text;
    }

    /// The child's peak resident memory so far, in KiB.
    long peakResidentKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::strtol(line.c_str() + 6, nullptr, 10);
        return -1;
    }

    pid_t pid = -1;

private:
    int _output = -1;
};

/// The X server of $DISPLAY, set up to report new top-level windows and drawing into them.
class FrameWatch {
public:
    FrameWatch()
        : _connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(_connection))
            throw std::runtime_error("cannot connect to the X server; run under Xvfb (scripts/bench does)");
        auto *version =
            xcb_damage_query_version_reply(_connection, xcb_damage_query_version(_connection, 1, 1), nullptr);
        if (!version)
            throw std::runtime_error("the X server has no DAMAGE extension");
        std::free(version);
        _damageEvent = xcb_get_extension_data(_connection, &xcb_damage_id)->first_event;
        _root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(_connection, _root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(_connection);
    }
    ~FrameWatch() { xcb_disconnect(_connection); }

    /// Waits until something is drawn into a top-level window created from now on.
    bool waitForFirstFrame(std::chrono::seconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        const int fd = xcb_get_file_descriptor(_connection);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
                const auto type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    // Watch each new top-level window, before its program can map it.
                    const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                    xcb_damage_create(_connection, xcb_generate_id(_connection), created->window,
                                      XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
                    xcb_flush(_connection);
                } else if (type == _damageEvent + XCB_DAMAGE_NOTIFY) {
                    // Reported each time the box around everything drawn so far grows: the frame
                    // is there once that box is the whole window.
                    const auto *damage = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                    const bool whole = damage->area.x <= 0 && damage->area.y <= 0
                        && damage->area.x + damage->area.width >= damage->geometry.width
                        && damage->area.y + damage->area.height >= damage->geometry.height;
                    std::free(event);
                    if (whole)
                        return true;
                    continue;
                }
                std::free(event);
            }
            if (xcb_connection_has_error(_connection))
                return false;
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 100);
        }
        return false;
    }

    /// Unmaps every top-level window that shows, as a desktop does when the user minimises it:
    /// the program hears that its window is hidden.
    void hideTopLevelWindows()
    {
        auto *tree = xcb_query_tree_reply(_connection, xcb_query_tree(_connection, _root), nullptr);
        if (!tree)
            return;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto *attributes = xcb_get_window_attributes_reply(
                _connection, xcb_get_window_attributes(_connection, children[i]), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                xcb_unmap_window(_connection, children[i]);
            std::free(attributes);
        }
        std::free(tree);
        _xcbAuxSync();
    }

    /// Drops the events of earlier runs.
    void drain()
    {
        _xcbAuxSync();
        while (xcb_generic_event_t *event = xcb_poll_for_event(_connection))
            std::free(event);
    }

private:
    void _xcbAuxSync() { std::free(xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), nullptr)); }

    xcb_connection_t *_connection;
    xcb_window_t _root;
    uint8_t _damageEvent = 0;
};

FrameWatch &frameWatch()
{
    static FrameWatch watch;
    return watch;
}

void startUp(benchmark::State &state, const std::string &program)
{
    const std::string path = (binDirectory() / program).string();
    std::vector<long> peaks;
    for (auto _ : state) {
        TemporaryDirectory data;
        frameWatch().drain();
        const auto start = Clock::now();
        Child child({path}, {"XDG_DATA_HOME=" + data.path.string()}, false);
        if (!frameWatch().waitForFirstFrame(std::chrono::seconds(30))) {
            state.SkipWithError((program + " showed no frame within 30 seconds").c_str());
            break;
        }
        const auto end = Clock::now();
        peaks.push_back(child.peakResidentKiB());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (!peaks.empty()) {
        std::sort(peaks.begin(), peaks.end());
        state.counters["peak_rss_kib"] = double(peaks[peaks.size() / 2]);
    }
}

void BM_StartUp_BareWindow(benchmark::State &state)
{
    startUp(state, "corvelle_bench_bare_window");
}
void BM_StartUp_Corvelle(benchmark::State &state)
{
    startUp(state, "corvelle");
}

void signIn(benchmark::State &state, const std::string &program, bool dataDirectoryAsArgument)
{
    const std::string path = (binDirectory() / program).string();
    std::vector<long> peaks;
    for (auto _ : state) {
        TemporaryDirectory data;
        std::vector<std::string> argv{path};
        if (dataDirectoryAsArgument)
            argv.push_back((data.path / "Corvelle").string());
        Child child(argv, {"XDG_DATA_HOME=" + data.path.string()}, true);
        const std::string output = child.readAll();
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        child.pid = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) {
            state.SkipWithError((program + " did not reach the phone number").c_str());
            break;
        }
        // "<microseconds> <peak resident KiB>"
        char *rest = nullptr;
        state.SetIterationTime(std::strtod(output.c_str(), &rest) / 1e6);
        peaks.push_back(std::strtol(rest, nullptr, 10));
    }
    if (!peaks.empty()) {
        std::sort(peaks.begin(), peaks.end());
        state.counters["peak_rss_kib"] = double(peaks[peaks.size() / 2]);
    }
}

/// How long the idle figure counts wake-ups.
constexpr std::chrono::seconds kIdleSpan{60};

/// Starts `program`, waits until it is ready (it prints "idle", or else shows its first frame),
/// hides its window, lets a second pass for the hiding, and counts the process's wake-ups over
/// kIdleSpan.
void idle(benchmark::State &state, const std::string &program, bool saysWhenIdle)
{
    const std::string path = (binDirectory() / program).string();
    std::vector<double> perSecond;
    for (auto _ : state) {
        TemporaryDirectory data;
        frameWatch().drain();
        Child child({path}, {"XDG_DATA_HOME=" + data.path.string()}, saysWhenIdle);
        const bool ready = saysWhenIdle ? child.readLine(std::chrono::seconds(60)) == std::optional<std::string>("idle")
                                        : frameWatch().waitForFirstFrame(std::chrono::seconds(30));
        if (!ready) {
            state.SkipWithError((program + " did not get ready within a minute").c_str());
            break;
        }
        frameWatch().hideTopLevelWindows();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Each thread's count when first seen and when last seen. Threads come and go (Qt's pool
        // lets its idle threads end): the counts are read every half second, so a thread that
        // ends loses at most that much of its count, and one that starts counts from zero.
        std::map<long, std::pair<long long, long long>> seen;
        for (const auto &[thread, count] : child.timesScheduled())
            seen[thread] = {count, count};
        const auto start = Clock::now();
        while (Clock::now() - start < kIdleSpan) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            for (const auto &[thread, count] : child.timesScheduled())
                seen.try_emplace(thread, 0, count).first->second.second = count;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        long long wakeUps = 0;
        for (const auto &[thread, counts] : seen)
            wakeUps += counts.second - counts.first;
        state.SetIterationTime(seconds);
        perSecond.push_back(double(wakeUps) / seconds);
    }
    if (!perSecond.empty()) {
        std::sort(perSecond.begin(), perSecond.end());
        state.counters["wakeups_per_second"] = perSecond[perSecond.size() / 2];
    }
}

void BM_Idle_BareWindow(benchmark::State &state)
{
    idle(state, "corvelle_bench_bare_window", false);
}
void BM_Idle_Corvelle(benchmark::State &state)
{
    idle(state, "corvelle_bench_idle_probe", true);
}

void BM_SignIn_BareWindowTdlib(benchmark::State &state)
{
    signIn(state, "corvelle_bench_bare_window_tdlib_sign_in", true);
}
void BM_SignIn_Corvelle(benchmark::State &state)
{
    signIn(state, "corvelle_bench_sign_in_probe", false);
}

} // namespace

// A sample takes a whole process; a few per repetition are enough.
BENCHMARK(BM_StartUp_BareWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp_Corvelle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignIn_BareWindowTdlib)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignIn_Corvelle)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
// A minute each, once per run: the count varies little, and each sample costs a minute.
BENCHMARK(BM_Idle_BareWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Idle_Corvelle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
