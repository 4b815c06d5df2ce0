// Reads the JSON reports of one benchmark run (Google Benchmark's --benchmark_out, with
// repetitions and their aggregates) and prints one table: each figure, its baseline from the
// same run, the ratio and the target. Medians of the repetitions throughout.
// Usage: corvelle_bench_report <report.json>...
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

using Json = nlohmann::json;

/// The median aggregate of each benchmark, by its run name ("BM_RoundTrip_Bare/real_time").
std::map<std::string, Json> medians;
std::map<std::string, int> repetitions;

void load(const char *path)
{
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return;
    }
    const Json report = Json::parse(file);
    for (const Json &run : report.at("benchmarks")) {
        if (run.value("run_type", "") == "aggregate" && run.value("aggregate_name", "") == "median") {
            medians[run.at("run_name").get<std::string>()] = run;
            repetitions[run.at("run_name").get<std::string>()] = run.value("repetitions", 0);
        }
    }
}

/// Benchmarks are named by their prefix; Google Benchmark adds suffixes such as "/real_time".
const Json *find(const std::string &prefix)
{
    for (const auto &[name, run] : medians)
        if (name == prefix || name.rfind(prefix + "/", 0) == 0)
            return &run;
    return nullptr;
}

double seconds(const Json &run)
{
    const std::string unit = run.value("time_unit", "ns");
    const double scale = unit == "s" ? 1 : unit == "ms" ? 1e-3 : unit == "us" ? 1e-6 : 1e-9;
    return run.at("real_time").get<double>() * scale;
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

std::string number(double value, const char *format)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct Row {
    std::string figure;
    std::string baselineIs;
    std::string corvelle;
    std::string baseline;
    std::optional<double> ratio;
    std::string target;
    bool atMost; // the ratio must not exceed the bound, or else not fall below it
    double bound;
};

std::vector<Row> rows;

void timeRow(const std::string &figure, const std::string &baselineIs, const std::string &corvelle,
             const std::string &baseline, double bound)
{
    Row row{figure, baselineIs, "missing", "missing", std::nullopt, "≤ " + number(bound, "%.3g"), true, bound};
    const Json *a = find(corvelle);
    const Json *b = find(baseline);
    if (a)
        row.corvelle = duration(seconds(*a));
    if (b)
        row.baseline = duration(seconds(*b));
    if (a && b)
        row.ratio = seconds(*a) / seconds(*b);
    rows.push_back(row);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        load(argv[i]);

    {
        Row row{"Receive path: objects per second from td_receive to a subscriber",
                "one thread: td_receive and parse, same library", "missing", "missing", std::nullopt, "≥ 0.8", false, 0.8};
        const Json *a = find("BM_ReceivePath_Corvelle");
        const Json *b = find("BM_ReceivePath_Bare");
        if (a)
            row.corvelle = number(a->at("items_per_second").get<double>() / 1e3, "%.1f k/s");
        if (b)
            row.baseline = number(b->at("items_per_second").get<double>() / 1e3, "%.1f k/s");
        if (a && b)
            row.ratio = a->at("items_per_second").get<double>() / b->at("items_per_second").get<double>();
        rows.push_back(row);
    }
    timeRow("Request round trip through _sendForResult", "one thread: write, td_send, td_receive, parse",
            "BM_RoundTrip_Corvelle", "BM_RoundTrip_Bare", 2.0);
    timeRow("Chat list load through getChats, 50 chats", "51 bare round trips",
            "BM_ChatListLoad_Corvelle/50", "BM_ChatListLoad_Bare/50", 1.5);
    timeRow("Chat list load through getChats, 1,000 chats", "1,001 bare round trips",
            "BM_ChatListLoad_Corvelle/1000", "BM_ChatListLoad_Bare/1000", 1.5);
    timeRow("Chat list screen: list loaded to first frame, 10,000 chats", "the same with 50 chats",
            "BM_ChatListScreen/10000", "BM_ChatListScreen/50", 1.5);
    timeRow("Start-up: process start to first frame of the welcome screen", "bare Qt Widgets window",
            "BM_StartUp_Corvelle", "BM_StartUp_BareWindow", 1.25);
    {
        Row row{"Start-up: peak resident memory at that frame", "bare Qt Widgets window", "missing", "missing", std::nullopt, "≤ 1.25", true, 1.25};
        const Json *a = find("BM_StartUp_Corvelle");
        const Json *b = find("BM_StartUp_BareWindow");
        if (a)
            row.corvelle = number(a->at("peak_rss_kib").get<double>() / 1024, "%.1f MiB");
        if (b)
            row.baseline = number(b->at("peak_rss_kib").get<double>() / 1024, "%.1f MiB");
        if (a && b)
            row.ratio = a->at("peak_rss_kib").get<double>() / b->at("peak_rss_kib").get<double>();
        rows.push_back(row);
    }
    timeRow("Sign-in start, real TDLib: \"Continue with Telegram\" to phone form painted",
            "bare program: load TDLib, reach authorizationStateWaitPhoneNumber", "BM_SignIn_Corvelle", "BM_SignIn_BareTdlib", 1.2);

    std::printf("| figure | Corvelle | baseline | baseline is | ratio | target | met |\n");
    std::printf("|---|---:|---:|---|---:|---|---|\n");
    int missed = 0;
    for (const Row &row : rows) {
        const bool met = row.ratio && (row.atMost ? *row.ratio <= row.bound : *row.ratio >= row.bound);
        missed += !met;
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", row.figure.c_str(), row.corvelle.c_str(),
                    row.baseline.c_str(), row.baselineIs.c_str(),
                    row.ratio ? number(*row.ratio, "%.2f").c_str() : "–", row.target.c_str(),
                    !row.ratio ? "missing" : met ? "yes" : "**no**");
    }
    std::printf("\nMedians of the repetitions; every baseline ran in the same run, interleaved with its figure.\n");
    const Json *floor = find("BM_RoundTrip_HandOffFloor");
    const Json *roundTrip = find("BM_RoundTrip_Corvelle");
    if (floor && roundTrip) {
        std::printf("Round trip floor of any design with a receive thread and the main event loop (none of "
                    "Corvelle's code, same fake): %s; Corvelle's round trip is %.2f times that.\n",
                    duration(seconds(*floor)).c_str(), seconds(*roundTrip) / seconds(*floor));
    }
    return missed ? 1 : 0;
}
