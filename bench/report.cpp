// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the JSON reports of one benchmark run and prints one table: each figure, its baseline
// from the same run, the ratio and the target. Each report holds one sample of one benchmark
// (scripts/bench runs every benchmark in a process of its own, round after round, in a random
// order each round); the table shows the median of each benchmark's samples.
// Usage: corvelle_bench_report <report.json>...
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Wall-clock time of one run in seconds, so that samples reported in different units can be
// compared. A real_time of 250 with unit "us" becomes 250 * 1e-6 = 0.00025.
double seconds(const Json &run)
{
    const std::string unit = run.value("time_unit", "ns");
    // A run without a unit counts as nanoseconds, and so does one whose unit is none of "s", "ms"
    // and "us".
    const double scale = unit == "s" ? 1 : unit == "ms" ? 1e-3 : unit == "us" ? 1e-6 : 1e-9;
    return run.at("real_time").get<double>() * scale;
}

/// One benchmark's samples, by what they measure.
struct Samples {
    // Gets one entry for each accepted run, so its size is the benchmark's number of samples and
    // it is not empty once load() has finished with the run.
    std::vector<double> seconds;
    // This and the next vector grow only when a run reports the figure, so they can be shorter
    // than seconds, or empty.
    std::vector<double> itemsPerSecond;
    std::vector<double> peakResidentKiB;
    /// The benchmarks' own counters, by name.
    std::map<std::string, std::vector<double>> counters;
};

/// The counters of their own that benchmarks report and the table reads.
const char *const kCounters[] = {"main_us_per_update",
                                 "process_us_per_update",
                                 "loaded_kib",
                                 "main_cpu_ms",
                                 "frame_p99_us",
                                 "frame_median_us",
                                 "frames",
                                 "layouts_at_load",
                                 "layouts_per_pass",
                                 "layouts_repainting",
                                 "layouts_heights_again",
                                 "layouts_per_open",
                                 "wakeups_per_second"};

/// By run name ("BM_RoundTrip_Bare/real_time").
std::map<std::string, Samples> samples;

// Adds the runs of one report to the shared samples map. Reports accumulate: the same run name in
// several files ends up as several samples under one key, which is what the medians are taken
// over.
void load(const char *path)
{
    std::ifstream file(path);
    // An unreadable file is named on stderr and contributes nothing, while main goes on with the
    // remaining reports.
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return;
    }
    // Malformed JSON, or a report without a "benchmarks" array, throws here or on the next line,
    // and nothing in this program catches it.
    const Json report = Json::parse(file);
    for (const Json &run : report.at("benchmarks")) {
        // Google Benchmark can also list aggregates (mean, median, deviation) as runs; counting
        // them beside the iterations would distort the medians. Runs that ended in an error carry
        // no usable time. A run with neither key is taken as a good iteration.
        if (run.value("run_type", "iteration") != "iteration" || run.value("error_occurred", false))
            continue;
        // Keyed by run_name rather than name, since run_name stays the same for repetitions of one
        // benchmark.
        Samples &of = samples[run.at("run_name").get<std::string>()];
        of.seconds.push_back(seconds(run));
        if (run.contains("items_per_second"))
            of.itemsPerSecond.push_back(run.at("items_per_second").get<double>());
        if (run.contains("peak_rss_kib"))
            of.peakResidentKiB.push_back(run.at("peak_rss_kib").get<double>());
        // Google Benchmark writes user counters as plain members of the run, next to its own
        // fields. Only names listed in kCounters are kept, so a counter that a row in main reads
        // must be listed there too.
        for (const char *counter : kCounters)
            if (run.contains(counter))
                of.counters[counter].push_back(run.at(counter).get<double>());
    }
}

// Needs at least one value. load() ensures that for seconds, and find() checks the optional
// vectors before it calls this. The parameter is a copy, so sorting leaves the stored samples in
// their order.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An odd count takes the middle value, an even one the mean of the two middle values: {3, 1,
    // 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// The medians of one benchmark.
struct Figure {
    double seconds = 0;
    // Stays 0 when no sample reported a throughput; the resident memory below does likewise.
    double itemsPerSecond = 0;
    double peakResidentKiB = 0;
    // Holds only the counters that some sample reported, so a reader must test count() before
    // at(), which throws on an absent key.
    std::map<std::string, double> counters;
    std::size_t count = 0;
};

/// Benchmarks are named by their prefix; Google Benchmark adds suffixes such as "/real_time".
std::optional<Figure> find(const std::string &prefix)
{
    // The map is ordered by name and the first match wins, so a prefix has to single out one
    // benchmark. "BM_ChatListScreen" alone would give the 10000 variant before the 50 one, because
    // "1" sorts before "5".
    for (const auto &[name, of] : samples) {
        // rfind with position 0 can match only at the start, which makes it a starts-with test.
        // The added slash keeps arguments apart: "BM_ChatListLoad_Bare/50" accepts
        // "BM_ChatListLoad_Bare/50/real_time" but not "BM_ChatListLoad_Bare/500".
        if (name != prefix && name.rfind(prefix + "/", 0) != 0)
            continue;
        Figure figure;
        figure.count = of.seconds.size();
        figure.seconds = median(of.seconds);
        if (!of.itemsPerSecond.empty())
            figure.itemsPerSecond = median(of.itemsPerSecond);
        if (!of.peakResidentKiB.empty())
            figure.peakResidentKiB = median(of.peakResidentKiB);
        for (const auto &[counter, values] : of.counters)
            figure.counters[counter] = median(values);
        return figure;
    }
    // No accepted run carried the name. Callers turn this into "missing" in the table, or leave
    // out the sentence that needed the figure.
    return std::nullopt;
}

std::string duration(double s)
{
    char text[32];
    if (s >= 1)
        std::snprintf(text, sizeof text, "%.2f s", s);
    else if (s >= 1e-3)
        std::snprintf(text, sizeof text, "%.1f ms", s * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f µs", s * 1e6);
    return text;
}

// The format must hold exactly one floating-point conversion, since value is the only argument
// passed on. Text beyond the buffer is cut off by snprintf, not written past its end.
std::string number(double value, const char *format)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

/// What a figure's target bounds: its ratio to the baseline, its ratio to its floor (what any
/// design with a receive thread handing over to the main event loop costs, none of the program's
/// code), or its own value.
enum class Bound { Ratio, Floor, Value };

// One line of the table, with its texts already formatted and the bare numbers kept beside them
// for the verdict. The fields for atMost and bound have no defaults of their own, so addRow sets
// them.
struct Row {
    std::string figure;
    std::string baselineIs;
    std::string corvelle = "missing";
    std::string baseline = "missing";
    // Empty unless both the program's benchmark and its baseline were measured.
    std::optional<double> ratio;
    // The dash means that the row has no floor at all; addRow changes it to "missing" when a floor
    // is named but was not measured.
    std::string floor = "–";
    std::optional<double> floorRatio;
    std::string target;
    bool atMost; // the bounded quantity must not exceed the bound, or else not fall below it
    double bound;
    Bound bounds = Bound::Ratio;
    // The program's own figure in the unit that measure returns, before show turns it into text.
    std::optional<double> value;
};

// Printed in the order in which main adds them.
std::vector<Row> rows;

/// One figure beside its baseline, and its floor where `floor` names one: `measure` takes the
/// value out of each benchmark's medians, `show` writes it, and the ratios are Corvelle's value
/// over the baseline's and over the floor's. `bounds` says which of them the target bounds.
void addRow(const std::string &figure, const std::string &baselineIs, const std::string &corvelle,
            const std::string &baseline, bool atMost, double bound, double (*measure)(const Figure &),
            std::string (*show)(double), const std::string &floor = {}, Bound bounds = Bound::Ratio,
            const char *unit = "")
{
    const std::string sign = atMost ? "≤ " : "≥ ";
    // Aggregate initialisation by position: the first two members must stay figure and baselineIs,
    // in that order.
    Row row{figure, baselineIs};
    row.atMost = atMost;
    row.bound = bound;
    row.bounds = bounds;
    // The text follows the bound's kind: 1.1 becomes "≤ 1.1 × floor" for a floor, "≤ 1.1" for a
    // ratio, and 1.0 with the unit " /s" becomes "≤ 1 /s" for a value. The unit is used only for a
    // value.
    row.target = bounds == Bound::Floor ? sign + number(bound, "%.3g") + " × floor"
        : bounds == Bound::Value        ? sign + number(bound, "%.3g") + unit
                                        : sign + number(bound, "%.3g");
    const auto a = find(corvelle);
    const auto b = find(baseline);
    if (a) {
        // The raw measure is stored and only its text goes through show, so rounding for display
        // cannot change whether the target is met.
        row.value = measure(*a);
        row.corvelle = show(*row.value);
    }
    if (b)
        row.baseline = show(measure(*b));
    // A ratio of two medians, not a median of ratios taken sample by sample. With 63 µs against 60
    // µs it is 1.05.
    if (a && b)
        row.ratio = measure(*a) / measure(*b);
    if (!floor.empty()) {
        row.floor = "missing";
        // The floor's own text appears even if the program's figure is missing; the ratio needs
        // both.
        if (const auto f = find(floor)) {
            row.floor = show(measure(*f));
            if (a)
                row.floorRatio = measure(*a) / measure(*f);
        }
    }
    rows.push_back(row);
}

// A row about elapsed time, where lower is better. Naming a floor also changes what the bound
// applies to: it then limits the ratio to the floor, and the ratio to the baseline is shown for
// information only.
void timeRow(const std::string &figure, const std::string &baselineIs, const std::string &corvelle,
             const std::string &baseline, double bound, const std::string &floor = {})
{
    // addRow takes plain function pointers, so the lambdas given to it here and in main must not
    // capture anything.
    addRow(
        figure, baselineIs, corvelle, baseline, true, bound, [](const Figure &f) { return f.seconds; }, duration, floor,
        floor.empty() ? Bound::Ratio : Bound::Floor);
}

/// The quantity that a row's target bounds, if it was measured.
std::optional<double> bounded(const Row &row)
{
    switch (row.bounds) {
    case Bound::Ratio:
        return row.ratio;
    case Bound::Floor:
        return row.floorRatio;
    case Bound::Value:
        return row.value;
    }
    return std::nullopt;
}

} // namespace

// All reports must be loaded before the first row is added, because addRow looks up its medians at
// once and does not revisit them.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        load(argv[i]);

    // Each pair is the benchmark's argument, which completes the names looked up below, and the
    // text that readers see for it. The list is used again for the sentences after the table.
    const char *roundTrips[][2] = {
        {"0", "testCallEmpty"},
        {"1", "testSquareInt"},
        {"2", "testCallString, 200 B"},
        {"3", "testCallString, 2 kB"},
        {"4", "testCallString, 20 kB"},
        {"5", "testCallVectorStringObject, 500 strings"},
        {"6", "testReturnError (the error path: TDLib's refusal as a value)"},
    };
    for (const auto &[argument, request] : roundTrips) {
        timeRow(std::string("Round trip through the bridge's request path, real TDLib: ") + request,
                "one thread: td_send, td_receive until the answer, same parser",
                std::string("BM_RealRoundTrip_Corvelle/") + argument, std::string("BM_RealRoundTrip_Bare/") + argument,
                1.1, std::string("BM_RealRoundTrip_HandOffFloor/") + argument);
    }
    // The one row where more is better, hence atMost false: it is met at 0.9 of the baseline's
    // throughput or above. A median of 152300 items per second is shown as "152.3 k/s".
    addRow(
        "Receive throughput, real TDLib: 2,000 answers of 2 kB asked for at once, each to its caller",
        "one thread: 2,000 td_send, td_receive until all answered, same parser", "BM_RealReceive_Corvelle",
        "BM_RealReceive_Bare", false, 0.9, [](const Figure &f) { return f.itemsPerSecond; },
        [](double perSecond) { return number(perSecond / 1e3, "%.1f k/s"); });
    // No floor is given, so the 1.3 limits the ratio to the single-threaded baseline directly.
    timeRow("Burst, real TDLib: 1,000 testSquareInt outstanding at once, until all answered",
            "the same on one thread, same parser", "BM_RealBurst_Corvelle", "BM_RealBurst_Bare", 1.3);
    timeRow("Chat list load through loadChats, 50 chats (stand-in answering from its own thread, pages of 50 "
            "until 404)",
            "one thread: loadChats, td_receive until its answer, same parser and decoder",
            "BM_ChatListLoad_Corvelle/50", "BM_ChatListLoad_Bare/50", 1.1, "BM_ChatListLoad_HandOffFloor/50");
    timeRow("Chat list load through loadChats, 1,000 chats (stand-in answering from its own thread, pages of 50 "
            "until 404)",
            "one thread: loadChats, td_receive until its answer, same parser and decoder",
            "BM_ChatListLoad_Corvelle/1000", "BM_ChatListLoad_Bare/1000", 1.1, "BM_ChatListLoad_HandOffFloor/1000");
    // The baseline is the same benchmark with a smaller argument, so this row bounds how the time
    // grows with the number of chats: 200 times as many may take at most 1.5 times as long.
    timeRow("Chat list screen: load completed (10,000 chats in the session store) to first frame of the list",
            "the same with 50 chats", "BM_ChatListScreen/10000", "BM_ChatListScreen/50", 1.5);
    const char *bareLiveList = "bare Qt program: receive thread, same parser and decoder, a sorted std::vector and an "
                               "unordered_map behind a minimal list model, same delegate";
    // The counter is in microseconds and duration() expects seconds, hence the factor 1e-6 in the
    // last lambda: 3.2 is shown as "3.2 µs". The ratio is taken before that conversion and does
    // not depend on it.
    addRow(
        "Live list, 10,000 chats on screen, storm of 10,000 updates through the bridge (stand-in): main thread's "
        "time per update, td_receive's text to the model's change",
        bareLiveList, "BM_LiveList_Corvelle", "BM_LiveList_Bare", true, 1.3,
        [](const Figure &f) {
            return f.counters.count("main_us_per_update") ? f.counters.at("main_us_per_update") : 0.0;
        },
        [](double us) { return duration(us * 1e-6); });
    timeRow("Live list: the storm released to its last update painted", bareLiveList, "BM_LiveList_Corvelle",
            "BM_LiveList_Bare", 1.3);
    // The counter is in KiB and the table shows MiB, so 20480 appears as "20.0 MiB".
    addRow(
        "Live list: resident memory that loading the 10,000 chats adds", bareLiveList, "BM_LiveList_Corvelle",
        "BM_LiveList_Bare", true, 1.3,
        [](const Figure &f) { return f.counters.count("loaded_kib") ? f.counters.at("loaded_kib") : 0.0; },
        [](double kib) { return number(kib / 1024, "%.1f MiB"); });
    const char *bareConversation =
        "bare Qt program: receive thread, same parser and decodeMessage, a std::vector behind "
        "a minimal list model, a plain QListView with a plain text delegate (drawText)";
    timeRow("Conversation: opening a chat of 50 messages (stand-in answering getChatHistory from its own thread), the "
            "click to the messages painted",
            bareConversation, "BM_ConversationOpen_Corvelle", "BM_ConversationOpen_Bare", 1.3);
    // This row and the next read different counters of the same pair of benchmarks, so both
    // figures come from the same runs.
    addRow(
        "Conversation: scrolling through 10,000 loaded messages of mixed lengths and entities, a page a step: 99th "
        "percentile of the frame",
        bareConversation, "BM_ConversationScroll_Corvelle", "BM_ConversationScroll_Bare", true, 1.3,
        [](const Figure &f) { return f.counters.count("frame_p99_us") ? f.counters.at("frame_p99_us") : 0.0; },
        [](double us) { return duration(us * 1e-6); });
    addRow(
        "Conversation: resident memory that loading the history adds, from the opened screen (50 messages) to 10,000 "
        "messages",
        bareConversation, "BM_ConversationScroll_Corvelle", "BM_ConversationScroll_Bare", true, 1.5,
        [](const Figure &f) { return f.counters.count("loaded_kib") ? f.counters.at("loaded_kib") : 0.0; },
        [](double kib) { return number(kib / 1024, "%.1f MiB"); });
    timeRow("Start-up: process start to first frame of the welcome screen", "bare Qt Widgets window",
            "BM_StartUp_Corvelle", "BM_StartUp_BareWindow", 1.1);
    // Uses the samples of the row above, but takes the peak memory they reported instead of their
    // time.
    addRow(
        "Start-up: peak resident memory at that frame", "bare Qt Widgets window", "BM_StartUp_Corvelle",
        "BM_StartUp_BareWindow", true, 1.1, [](const Figure &f) { return f.peakResidentKiB; },
        [](double kib) { return number(kib / 1024, "%.1f MiB"); });
    const char *bareWindowTdlib =
        "bare Qt Widgets window: load TDLib, reach authorizationStateWaitPhoneNumber, paint a field";
    timeRow("Sign-in start, real TDLib: \"Continue with Telegram\" to phone form painted", bareWindowTdlib,
            "BM_SignIn_Corvelle", "BM_SignIn_BareWindowTdlib", 1.1);
    addRow(
        "Sign-in start, real TDLib: peak resident memory at that paint", bareWindowTdlib, "BM_SignIn_Corvelle",
        "BM_SignIn_BareWindowTdlib", true, 1.1, [](const Figure &f) { return f.peakResidentKiB; },
        [](double kib) { return number(kib / 1024, "%.1f MiB"); });
    // The target bounds the program's own value, at most 1 wake-up per second, whatever the
    // baseline does. The baseline and the ratio are still printed, but a missing baseline does not
    // make this row missing.
    addRow(
        "Idle: wake-ups per second over 60 seconds, signed in (stand-in) with 50 chats, the window hidden, "
        "nothing arriving; every thread of the process",
        "bare Qt Widgets window, hidden the same way", "BM_Idle_Corvelle", "BM_Idle_BareWindow", true, 1.0,
        [](const Figure &f) {
            return f.counters.count("wakeups_per_second") ? f.counters.at("wakeups_per_second") : 0.0;
        },
        [](double perSecond) { return number(perSecond, "%.2f /s"); }, {}, Bound::Value, " /s");

    // A Markdown table. The heading, the alignment line and the row format below must keep the
    // same nine columns in the same order.
    std::printf("| figure | Corvelle | baseline | baseline is | ratio | floor | ratio to floor | target | met |\n");
    std::printf("|---|---:|---:|---|---:|---:|---:|---|---|\n");
    int missed = 0;
    for (const Row &row : rows) {
        const auto quantity = bounded(row);
        // Reaching the bound exactly counts as met. An unmeasured quantity is not met, and neither
        // is a NaN ratio, since both comparisons are false for it.
        const bool met = quantity && (row.atMost ? *quantity <= row.bound : *quantity >= row.bound);
        // A missing figure counts as a miss too, so an incomplete run cannot end with exit status
        // 0.
        missed += !met;
        // The strings made by number() are temporaries that live until the end of this whole call,
        // which is what keeps their c_str() pointers valid while printf reads them.
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.figure.c_str(), row.corvelle.c_str(),
                    row.baseline.c_str(), row.baselineIs.c_str(), row.ratio ? number(*row.ratio, "%.2f").c_str() : "–",
                    row.floor.c_str(), row.floorRatio ? number(*row.floorRatio, "%.2f").c_str() : "–",
                    row.target.c_str(),
                    !quantity ? "missing"
                        : met ? "yes"
                              : "**no**");
    }
    std::size_t fewest = 0;
    // Zero stands for "none seen yet", which works because every stored benchmark has at least one
    // sample. Sizes of 7, 5 and 9 give 5. All loaded benchmarks count, also those that no row
    // reads.
    for (const auto &[name, of] : samples)
        fewest = fewest ? std::min(fewest, of.seconds.size()) : of.seconds.size();
    std::printf("\nMedians of at least %zu samples each, every sample a process of its own; the figures and "
                "their baselines took turns in a random order.\n",
                fewest);
    // What a round trip on TDLib cannot go below when a receive thread hands the answer to the
    // main thread's event loop (none of the program's code), beside the program's.
    for (const auto &[argument, request] : roundTrips) {
        const auto floor = find(std::string("BM_RealRoundTrip_HandOffFloor/") + argument);
        const auto corvelle = find(std::string("BM_RealRoundTrip_Corvelle/") + argument);
        const auto bare = find(std::string("BM_RealRoundTrip_Bare/") + argument);
        // Unlike a table row, the sentence is left out altogether if one of the three is absent.
        // With a bare loop of 40 µs, a floor of 60 µs and 63 µs for the program, it reports 1.50
        // and 1.05.
        if (floor && corvelle && bare) {
            std::printf(
                "Real TDLib, %s: hand-off floor (a receive thread and the main event loop, none of "
                "Corvelle's code) %s, %.2f times the bare loop; Corvelle's round trip is %.2f times the floor.\n",
                request, duration(floor->seconds).c_str(), floor->seconds / bare->seconds,
                corvelle->seconds / floor->seconds);
        }
    }
    // What an error answer costs the main thread beyond an ordinary one.
    const auto endingAnswered = find("BM_RequestEnding/0");
    const auto endingFailed = find("BM_RequestEnding/1");
    // The last figure printed is a plain difference of medians, so it can come out negative if the
    // failing case measured faster.
    if (endingAnswered && endingFailed) {
        std::printf("A typed request's ending on the main thread (no TDLib, no thread): %s with an answer, %s with "
                    "TDLib's error raised as a TdlibException (no stack trace) for a caller of request() that "
                    "catches it: %s more than the value that send() gives.\n",
                    duration(endingAnswered->seconds).c_str(), duration(endingFailed->seconds).c_str(),
                    duration(endingFailed->seconds - endingAnswered->seconds).c_str());
    }
    // The same for the chat list load: one loadChats after another over a bare receive thread, the
    // chats read on the main thread.
    const char *chatLoads[][2] = {{"50", "50"}, {"1000", "1,000"}};
    // The first text of each pair completes the benchmark names, and the second is the same number
    // as the sentence prints it.
    for (const auto &[argument, chats] : chatLoads) {
        const auto floor = find(std::string("BM_ChatListLoad_HandOffFloor/") + argument);
        const auto corvelle = find(std::string("BM_ChatListLoad_Corvelle/") + argument);
        const auto bare = find(std::string("BM_ChatListLoad_Bare/") + argument);
        if (floor && corvelle && bare) {
            std::printf("Chat list load, %s chats (stand-in): hand-off floor (the same loadChats one after another, "
                        "a receive thread handing its objects to the main event loop in batches, the same parser "
                        "and decoder, none of Corvelle's code) %s, %.2f times the bare loop; Corvelle's load is "
                        "%.2f times the floor.\n",
                        chats, duration(floor->seconds).c_str(), floor->seconds / bare->seconds,
                        corvelle->seconds / floor->seconds);
            // All three counters are tested first because at() throws on an absent one. They are
            // in milliseconds, hence the factor 1e-3 for duration().
            if (corvelle->counters.count("main_cpu_ms") && floor->counters.count("main_cpu_ms")
                && bare->counters.count("main_cpu_ms")) {
                std::printf("Chat list load, %s chats: the main thread's processor time per load %s, the floor's %s, "
                            "the bare loop's (all of its work on one thread) %s.\n",
                            chats, duration(corvelle->counters.at("main_cpu_ms") * 1e-3).c_str(),
                            duration(floor->counters.at("main_cpu_ms") * 1e-3).c_str(),
                            duration(bare->counters.at("main_cpu_ms") * 1e-3).c_str());
            }
        }
    }
    // The live list's storm on every thread of the process (the receive thread's parsing included),
    // beside the main thread's share that the table shows.
    const auto liveCorvelle = find("BM_LiveList_Corvelle");
    const auto liveBare = find("BM_LiveList_Bare");
    // The optionals are tested before the arrow operator reaches into them; this order of the
    // conditions has to stay.
    if (liveCorvelle && liveBare && liveCorvelle->counters.count("process_us_per_update")
        && liveBare->counters.count("process_us_per_update")) {
        std::printf("Live list storm, processor time of all threads per update: %s against %s in the bare program "
                    "(%.2f).\n",
                    duration(liveCorvelle->counters.at("process_us_per_update") * 1e-6).c_str(),
                    duration(liveBare->counters.at("process_us_per_update") * 1e-6).c_str(),
                    liveCorvelle->counters.at("process_us_per_update")
                        / liveBare->counters.at("process_us_per_update"));
    }
    // The conversation's scroll: the median frame beside the 99th percentile, and how often the
    // delegate laid rows out.
    const auto scrollCorvelle = find("BM_ConversationScroll_Corvelle");
    const auto scrollBare = find("BM_ConversationScroll_Bare");
    if (scrollCorvelle && scrollBare && scrollCorvelle->counters.count("frame_median_us")
        && scrollBare->counters.count("frame_median_us")) {
        // References into the two optionals above, which live until main returns, so the maps are
        // not copied.
        const auto &c = scrollCorvelle->counters;
        const auto &b = scrollBare->counters;
        // Counters are stored as doubles even when they count things, so the steps are printed
        // with %.0f. A missing "frames" is shown as 0 and does not suppress the sentence.
        std::printf("Conversation scroll, median frame: %s against %s in the bare program (%.2f), over %.0f and %.0f "
                    "steps a pass.\n",
                    duration(c.at("frame_median_us") * 1e-6).c_str(), duration(b.at("frame_median_us") * 1e-6).c_str(),
                    c.at("frame_median_us") / b.at("frame_median_us"), c.count("frames") ? c.at("frames") : 0.0,
                    b.count("frames") ? b.at("frames") : 0.0);
        // The four counts share one sentence, so it appears only if all of them were reported.
        // Only the program's own benchmark is asked for them.
        if (c.count("layouts_at_load") && c.count("layouts_per_pass") && c.count("layouts_repainting")
            && c.count("layouts_heights_again")) {
            std::printf("Conversation, rows laid out by the message delegate: %.0f while the 10,000 messages loaded, "
                        "%.0f in each scroll pass over them (texts of rows coming into view, whose kept layouts had "
                        "been dropped), %.0f in 20 repaints of the same frame, %.0f when every row's height was asked "
                        "for again at the same width.\n",
                        c.at("layouts_at_load"), c.at("layouts_per_pass"), c.at("layouts_repainting"),
                        c.at("layouts_heights_again"));
        }
    }
    const auto openCorvelle = find("BM_ConversationOpen_Corvelle");
    if (openCorvelle && openCorvelle->counters.count("layouts_per_open"))
        std::printf("Conversation opening, rows laid out by the message delegate for its 50 messages: %.0f.\n",
                    openCorvelle->counters.at("layouts_per_open"));
    // The stand-in's receive path and round trip, which the figures on TDLib itself replace; shown
    // for comparison with earlier runs, with no target.
    const auto standInReceiveCorvelle = find("BM_ReceivePath_Corvelle");
    const auto standInReceiveBare = find("BM_ReceivePath_Bare");
    // This and the two comparisons after it add no row, so they cannot affect the exit status.
    if (standInReceiveCorvelle && standInReceiveBare) {
        std::printf("Stand-in (not TDLib), receive path from td_receive to a subscriber: %.1f k/s against %.1f k/s "
                    "on one thread (%.2f).\n",
                    standInReceiveCorvelle->itemsPerSecond / 1e3, standInReceiveBare->itemsPerSecond / 1e3,
                    standInReceiveCorvelle->itemsPerSecond / standInReceiveBare->itemsPerSecond);
    }
    const auto standInCorvelle = find("BM_RoundTrip_Corvelle");
    const auto standInBare = find("BM_RoundTrip_Bare");
    if (standInCorvelle && standInBare) {
        std::printf("Stand-in (not TDLib), round trip: %s against %s on one thread (%.2f).\n",
                    duration(standInCorvelle->seconds).c_str(), duration(standInBare->seconds).c_str(),
                    standInCorvelle->seconds / standInBare->seconds);
    }
    const auto floor = find("BM_RoundTrip_HandOffFloor");
    const auto roundTrip = find("BM_RoundTrip_Corvelle");
    if (floor && roundTrip) {
        std::printf("Round trip floor of any design with a receive thread and the main event loop (none of "
                    "Corvelle's code, same stand-in): %s; Corvelle's round trip on the stand-in is %.2f times that.\n",
                    duration(floor->seconds).c_str(), roundTrip->seconds / floor->seconds);
    }
    // The status reflects the table alone: 0 when each row met its target, 1 when at least one
    // missed it or could not be judged.
    return missed ? 1 : 0;
}
