// uidata_bench_table RESULTS.json...: prints, from the JSON files that
// uidata_bench writes (--benchmark_out), one per run, the times of every
// contender and the ratios against the goals, as Markdown tables.
//
// Benchmarks are named "group/case/contender". Runs are grouped by their
// target (the context value "target" that scripts/bench.sh passes; a run
// without one is "Linux x86-64"), and every table and goal is worked out per
// target from that target's runs alone. Within a run, a contender's figure is
// the median over its repetitions; every ratio is then worked out per run and
// printed as the median over the runs with their range, "1.05 (1.02-1.09)".
// Where a group ran in several builds (the layout builds), the median is over
// the builds, each build's figure the median of its runs; the range still
// covers every run.
//
// Every goal has its own A/A figure: the goal's figure with ours replaced by
// the copy of its denominator ("floor-X-copy", the same code at another
// place), so that it would be 1 but for the noise of the run and of the
// code's place. With r the goal's ratio and a its A/A ratio, over the runs:
// - spread: half the range of a, (max a - min a) / 2;
// - band: the largest of max(a, 1/a) over the runs;
// - "ok" when median r <= g and median a lies within 1 +- spread (the copy
//   shows no bias that the run cannot account for);
// - "MISSED" when median r > g x band: beyond the goal by more than any noise
//   the copy showed;
// - "too noisy to judge" otherwise.
// The figures compare as measured; only printing rounds them. A contender
// missing on a target (a peer that is a Linux module, say) makes the goals
// that need it "not measured" there. At the end, every goal in one summary
// with a column per target.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>

namespace {

// A figure that a target's runs do not have.
struct NotMeasured : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr char kDefaultTarget[] = "Linux x86-64";

// The repetitions of one benchmark, one element per repetition in file order. Allocations are
// filled only from entries that carry the counter, so that vector can stay empty while the times
// are there.
struct Figures {
    std::vector<double> cpuNanoseconds;
    std::vector<double> allocationsPerRequest;
};

double Median(std::vector<double> values) {
    if (values.empty()) throw NotMeasured("no figures");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The factor that turns a time in `unit` into nanoseconds. Benchmarks may report in different
// units (the conversions register with microseconds), so figures are brought to one scale before
// they are compared: 2.5 us becomes 2500. An unknown unit throws instead of passing as
// nanoseconds.
double NanosecondsPer(const std::string& unit) {
    if (unit == "ns") return 1;
    if (unit == "us") return 1e3;
    if (unit == "ms") return 1e6;
    if (unit == "s") return 1e9;
    throw std::runtime_error("unknown time unit " + unit);
}

// One process's results.
class Run {
public:
    // Reads the whole file at once and keeps only the context and the figures. A file that cannot
    // be opened, or does not parse, throws with its path in the message.
    explicit Run(const std::string& path) {
        std::ifstream file(path);
        Json::CharReaderBuilder reader;
        reader["allowSpecialFloats"] = true;  // the cv of an all-zero counter is NaN
        Json::Value root;
        std::string errors;
        if (!file || !Json::parseFromStream(reader, file, &root, &errors))
            throw std::runtime_error("cannot read " + path + " " + errors);
        m_context = root["context"];
        for (const Json::Value& run : root["benchmarks"]) {
            // With repetitions the framework also writes aggregate entries (mean, median and so
            // on) under the same run name. They are dropped so that they do not count as further
            // repetitions; the median is worked out here instead. Entries that failed are dropped
            // too, and a benchmark with nothing but those ends up without a result.
            if (run["run_type"].asString() != "iteration" || run.isMember("error_occurred")) continue;
            // The first repetition creates the entry and later ones append to it, so repetitions
            // are gathered under their shared run name.
            Figures& figures = m_figures[run["run_name"].asString()];
            figures.cpuNanoseconds.push_back(run["cpu_time"].asDouble() * NanosecondsPer(run["time_unit"].asString()));
            if (run.isMember("allocs_per_request"))
                figures.allocationsPerRequest.push_back(run["allocs_per_request"].asDouble());
        }
    }

    // The median CPU time of `name`, in nanoseconds.
    double Time(const std::string& name) const { return Median(Find(name).cpuNanoseconds); }
    double Allocations(const std::string& name) const { return Median(Find(name).allocationsPerRequest); }
    bool Has(const std::string& name) const { return m_figures.count(name) != 0; }

    bool HasGroup(const std::string& group) const {
        // The map is sorted, so names with the prefix "route/" stand together and the first name
        // not less than the prefix is one of them if there are any. The slash belongs to the
        // prefix: without it, a group whose name merely starts with the same letters would match
        // as well.
        const auto next = m_figures.lower_bound(group + "/");
        return next != m_figures.end() && next->first.compare(0, group.size() + 1, group + "/") == 0;
    }

    // The cases of `group` that have both contenders, "group/CASE/contender".
    std::set<std::string> CasesWith(const std::string& group, const std::string& a, const std::string& b) const {
        std::set<std::string> cases;
        for (const auto& figures : m_figures) {
            const std::string& name = figures.first;
            const size_t first = name.find('/');
            const size_t last = name.rfind('/');
            if (first == last || name.compare(0, first, group) != 0 || name.substr(last + 1) != a) continue;
            const std::string shape = name.substr(first + 1, last - first - 1);
            if (Has(group + "/" + shape + "/" + b)) cases.insert(shape);
        }
        return cases;
    }

    const Json::Value& Context() const { return m_context; }
    std::string Target() const {
        return m_context.isMember("target") ? m_context["target"].asString() : kDefaultTarget;
    }

private:
    const Figures& Find(const std::string& name) const {
        const auto found = m_figures.find(name);
        if (found == m_figures.end()) throw NotMeasured("no result for " + name);
        return found->second;
    }

    Json::Value m_context;
    // By run name. HasGroup depends on the sorted order, so an unordered map would not do.
    std::map<std::string, Figures> m_figures;
};

// A figure that each run yields: a time, a ratio, a count.
using Figure = std::function<double(const Run&)>;

// Captures the name by value, since the returned function is called long after the argument is
// gone. Nothing is looked up yet: a missing benchmark throws only when Group::Of applies the
// figure to a run.
Figure TimeOf(const std::string& name) {
    return [name](const Run& run) { return run.Time(name); };
}

// The operators build a new figure out of copies of their operands, so temporaries can be chained
// freely. The arithmetic happens inside one run, before any median over runs: with times 10 and 5
// in one run and 30 and 10 in another, the ratios are 2 and 3 and their median 2.5, whereas
// dividing the medians would give 20 / 7.5, about 2.67.
Figure operator/(const Figure& a, const Figure& b) {
    return [a, b](const Run& run) { return a(run) / b(run); };
}

Figure operator+(const Figure& a, const Figure& b) {
    return [a, b](const Run& run) { return a(run) + b(run); };
}

Figure operator-(const Figure& a, const Figure& b) {
    return [a, b](const Run& run) { return a(run) - b(run); };
}

// The divisor is a double, so the integer counts passed by PerDelivery and PerPlugin are converted
// before the division.
Figure operator/(const Figure& a, double divisor) {
    return [a, divisor](const Run& run) { return a(run) / divisor; };
}

// The A/A copy of a contender.
std::string CopyOf(const std::string& contender) { return contender + "-copy"; }

// One figure over the runs of a group: the median, the smallest and the largest value.
struct Spread {
    double median;
    double low;
    double high;
};

// `format` must take exactly one double. Text longer than 31 characters is cut off, not overrun.
std::string FormatNumber(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Picks the unit by size: 1500 becomes "1.5 µs" and 2500000 becomes "2.50 ms". Differences between
// two times can come out negative; they fall in the first case and print in nanoseconds.
std::string FormatTime(double nanoseconds) {
    if (nanoseconds < 1e3) return FormatNumber("%.1f ns", nanoseconds);
    if (nanoseconds < 1e6) return FormatNumber("%.1f µs", nanoseconds / 1e3);
    return FormatNumber("%.2f ms", nanoseconds / 1e6);
}

std::string FormatSpread(const Spread& spread, const char* format = "%.2f") {
    return FormatNumber(format, spread.median) + " (" + FormatNumber(format, spread.low) + "-" +
           FormatNumber(format, spread.high) + ")";
}

// "1 run", "3 runs".
std::string Counted(size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void PrintRow(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const std::string& cell : cells) line += " " + cell + " |";
    std::printf("%s\n", line.c_str());
}

constexpr char kNotMeasured[] = "not measured";

// A goal as the summary lists it: one cell per target.
struct GoalRow {
    std::string what;
    std::string goal;
    std::map<std::string, std::string> cells;     // by target
    std::map<std::string, std::string> verdicts;  // by target
};

std::vector<GoalRow>& Goals() {
    static std::vector<GoalRow> goals;
    return goals;
}

std::vector<std::string>& Targets() {
    static std::vector<std::string> targets;
    return targets;
}

// The target whose tables are being printed.
std::string& CurrentTarget() {
    static std::string target;
    return target;
}

void RecordGoal(const std::string& what, const std::string& goal, const std::string& cell, const std::string& verdict) {
    auto row = std::find_if(Goals().begin(), Goals().end(), [&what](const GoalRow& r) { return r.what == what; });
    if (row == Goals().end()) row = Goals().insert(Goals().end(), GoalRow{what, goal, {}, {}});
    row->cells[CurrentTarget()] = cell;
    row->verdicts[CurrentTarget()] = verdict;
}

// The verdict of a goal "<= goal" (see the top of this file), from the
// medians of the goal's ratio and of its A/A ratio and the A/A ratio of each run.
struct Judgement {
    double aaSpread;
    double band;
    const char* verdict;
};

Judgement Judge(double median, double goal, double aaMedian, const std::vector<double>& aaRuns) {
    const double low = *std::min_element(aaRuns.begin(), aaRuns.end());
    const double high = *std::max_element(aaRuns.begin(), aaRuns.end());
    const double spread = (high - low) / 2;
    double band = 1;
    for (const double ratio : aaRuns) band = std::max(band, std::max(ratio, 1 / ratio));
    const bool ok = median <= goal && std::fabs(aaMedian - 1) <= spread;
    const char* verdict = ok ? "ok" : median > goal * band ? "MISSED" : "too noisy to judge";
    return {spread, band, verdict};
}

// The runs of one target that hold one group's benchmarks, and the cells
// made from them; a group that the target did not run gives "not measured".
class Group {
public:
    Group(const std::vector<const Run*>& runs, const std::string& group) {
        for (const Run* run : runs)
            if (run->HasGroup(group)) m_runs.push_back(run);
        for (const Run* run : m_runs) m_builds.insert(Build(*run));
    }

    std::vector<double> PerRun(const Figure& figure) const {
        std::vector<double> values;
        for (const Run* run : m_runs) values.push_back(figure(*run));
        if (values.empty()) throw NotMeasured("no runs");
        return values;
    }

    Spread Of(const Figure& figure) const {
        std::map<std::string, std::vector<double>> byBuild;
        for (const Run* run : m_runs) byBuild[Build(*run)].push_back(figure(*run));
        std::vector<double> buildMedians;
        for (const auto& build : byBuild) buildMedians.push_back(Median(build.second));
        const std::vector<double> values = PerRun(figure);
        return {Median(buildMedians), *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end())};
    }

    // The median over the runs of a time, formatted.
    std::string Time(const Figure& time) const {
        try {
            return FormatTime(Of(time).median);
        } catch (const NotMeasured&) {
            return kNotMeasured;
        }
    }
    std::string Ratio(const Figure& ratio) const {
        try {
            return FormatSpread(Of(ratio));
        } catch (const NotMeasured&) {
            return kNotMeasured;
        }
    }

    // "1.05 (1.02-1.09) ≤ 1 ok" for the goal "ratio <= goal", judged with its
    // A/A figure `copy` (see the top of this file). The A/A figure goes under
    // the table as `what`, the goal into the summary.
    std::string Verdict(const std::string& what, const Figure& ratio, const Figure& copy, double goal) {
        const std::string goalText = "≤ " + FormatNumber("%g", goal);
        try {
            const Spread spread = Of(ratio);
            const Spread aa = Of(copy);
            const Judgement judged = Judge(spread.median, goal, aa.median, PerRun(copy));
            m_copies.push_back(what + " " + FormatSpread(aa));
            RecordGoal(what, goalText,
                       FormatSpread(spread, "%.3f") + "; A/A " + FormatNumber("%.3f", aa.median) + " ± " +
                           FormatNumber("%.3f", judged.aaSpread) + ", band " + FormatNumber("%.3f", judged.band) +
                           ": " + judged.verdict,
                       judged.verdict);
            return FormatSpread(spread) + " " + goalText + " " + judged.verdict;
        } catch (const NotMeasured&) {
            RecordGoal(what, goalText, kNotMeasured, kNotMeasured);
            return kNotMeasured;
        }
    }
    std::string Count(const Figure& count) const {
        try {
            return FormatNumber("%.2f", Of(count).median);
        } catch (const NotMeasured&) {
            return kNotMeasured;
        }
    }
    // A count that must be 0 in every run; no noise can make it so.
    std::string NoneVerdict(const std::string& what, const Figure& count) const {
        try {
            const Spread spread = Of(count);
            const char* verdict = spread.high <= 0 ? "ok" : "MISSED";
            RecordGoal(what, "= 0", FormatNumber("%.2f", spread.high) + ": " + verdict, verdict);
            return FormatNumber("%.2f", spread.median) + " (= 0 " + verdict + ")";
        } catch (const NotMeasured&) {
            RecordGoal(what, "= 0", kNotMeasured, kNotMeasured);
            return kNotMeasured;
        }
    }

    void PrintHeader(const std::string& title, const std::vector<std::string>& columns) const {
        std::printf("\n**%s** (%s, %s)\n\n", title.c_str(), Counted(m_runs.size(), "run").c_str(),
                    Counted(m_builds.size(), "build").c_str());
        PrintRow(columns);
        PrintRow(std::vector<std::string>(columns.size(), "---"));
    }

    // Under the table: the A/A figures of its goals, each with the median
    // over the runs and the range.
    void PrintCopies() {
        if (m_copies.empty()) return;
        std::string line = "A/A (each goal's figure with ours replaced by the copy of its denominator): ";
        for (size_t i = 0; i < m_copies.size(); ++i) line += (i == 0 ? "" : "; ") + m_copies[i];
        std::printf("\n%s.\n", line.c_str());
        m_copies.clear();
    }

    const std::vector<const Run*>& Runs() const { return m_runs; }

private:
    static std::string Build(const Run& run) { return run.Context()["executable"].asString(); }

    std::vector<const Run*> m_runs;
    std::set<std::string> m_builds;
    std::vector<std::string> m_copies;
};

using Runs = std::vector<const Run*>;

// Routing: "route/NAMES/HANDLERS/CONTENDER".
std::string RouteName(int names, int handlers, const std::string& contender) {
    // Must match the registered name character for character, for example "route/20/8/ours",
    // because results are found by exact name.
    return "route/" + std::to_string(names) + "/" + std::to_string(handlers) + "/" + contender;
}

Figure RouteTime(int names, int handlers, const std::string& contender) {
    return TimeOf(RouteName(names, handlers, contender));
}

// What each further handler on the route costs, from 1 to `most` handlers.
Figure PerDelivery(int names, int most, const std::string& contender) {
    // The slope between the two ends: whatever a request costs regardless of the number of
    // handlers cancels out. With 100 ns at 1 handler and 730 ns at 64, it is 630 / 63 = 10 ns.
    // `most` must be greater than 1.
    return (RouteTime(names, most, contender) - RouteTime(names, 1, contender)) / (most - 1);
}

Figure AllocationsOf(const std::string& name) {
    return [name](const Run& run) { return run.Allocations(name); };
}

Figure AllocationsPerDelivery(int names, int most) {
    // The same slope for allocations, for our contender only. It is zero when a request allocates
    // equally often for one handler as for `most`, even if that number itself is not zero.
    return (AllocationsOf(RouteName(names, most, "ours")) - AllocationsOf(RouteName(names, 1, "ours"))) / (most - 1);
}

// The registry sizes and the largest handler counts. They are part of the benchmark names looked
// up, so they have to change together with the registered cases.
constexpr int kBaseNames = 20;
constexpr int kBaseMost = 64;
constexpr int kScaleNames = 1000;
constexpr int kScaleMost = 1024;

constexpr char kRouteFloor[] = "floor-model-keys";

void PrintRouting(const Runs& runs) {
    Group group(runs, "route");
    group.PrintHeader("Routing a request by method to N handlers (registry of 20 names; time per request)",
                      {"N", "ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "peer: signals2", "ours / data model", "ours / data model + key reads", "ours / signals2",
                       "allocations per request"});
    for (const int handlers : {1, 8, kBaseMost}) {
        const auto time = [handlers](const std::string& contender) {
            return RouteTime(kBaseNames, handlers, contender);
        };
        const Figure floor = time(kRouteFloor);
        PrintRow({std::to_string(handlers), group.Time(time("ours")), group.Time(time("floor-loop")),
                  group.Time(time("floor-model")), group.Time(floor), group.Time(time("peer-signals2")),
                  group.Ratio(time("ours") / time("floor-model")),
                  handlers == 1 ? group.Verdict("routing per request, N = 1, / data model + key reads",
                                                time("ours") / floor, time(CopyOf(kRouteFloor)) / floor, 1.0)
                                : group.Ratio(time("ours") / floor),
                  group.Ratio(time("ours") / time("peer-signals2")),
                  group.Count(AllocationsOf(RouteName(kBaseNames, handlers, "ours")))});
    }
    group.PrintCopies();
    const auto delivery = [](const std::string& contender) { return PerDelivery(kBaseNames, kBaseMost, contender); };
    group.PrintHeader("Per delivery (the cost of each further handler, from N = 1 to 64)",
                      {"ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "peer: signals2", "ours / data model", "ours / data model + key reads", "ours / signals2",
                       "allocations per delivery"});
    PrintRow({group.Time(delivery("ours")), group.Time(delivery("floor-loop")), group.Time(delivery("floor-model")),
              group.Time(delivery(kRouteFloor)), group.Time(delivery("peer-signals2")),
              group.Ratio(delivery("ours") / delivery("floor-model")),
              group.Verdict("routing per delivery / data model + key reads", delivery("ours") / delivery(kRouteFloor),
                            delivery(CopyOf(kRouteFloor)) / delivery(kRouteFloor), 1.0),
              group.Ratio(delivery("ours") / delivery("peer-signals2")),
              group.NoneVerdict("allocations per delivery, 20 names", AllocationsPerDelivery(kBaseNames, kBaseMost))});
    group.PrintCopies();
}

void PrintRoutingAtScale(const Runs& runs) {
    Group group(runs, "route");
    group.PrintHeader("Routing with a registry of 1,000 names (time per request)",
                      {"N", "ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "ours / data model + key reads", "A/A copy / data model + key reads",
                       "allocations per request"});
    for (const int handlers : {1, 64, kScaleMost}) {
        const auto time = [handlers](const std::string& contender) {
            return RouteTime(kScaleNames, handlers, contender);
        };
        PrintRow({std::to_string(handlers), group.Time(time("ours")), group.Time(time("floor-loop")),
                  group.Time(time("floor-model")), group.Time(time(kRouteFloor)),
                  group.Ratio(time("ours") / time(kRouteFloor)),
                  group.Ratio(time(CopyOf(kRouteFloor)) / time(kRouteFloor)),
                  group.Count(AllocationsOf(RouteName(kScaleNames, handlers, "ours")))});
    }
    // Growth: per delivery with 1,000 names (N up to 1,024) over per delivery
    // with 20 names (N up to 64); ours may grow no faster than the floor.
    const auto growth = [](const std::string& contender) {
        return PerDelivery(kScaleNames, kScaleMost, contender) / PerDelivery(kBaseNames, kBaseMost, contender);
    };
    const auto delivery = [](const std::string& contender) {
        return PerDelivery(kScaleNames, kScaleMost, contender);
    };
    group.PrintHeader("Per delivery with 1,000 names (from N = 1 to 1,024), and its growth from 20 names",
                      {"ours", "floor: data model + key reads", "ours / floor", "growth: ours", "growth: floor",
                       "growth: ours / floor", "allocations per delivery"});
    PrintRow({group.Time(delivery("ours")), group.Time(delivery(kRouteFloor)),
              group.Ratio(delivery("ours") / delivery(kRouteFloor)), group.Ratio(growth("ours")),
              group.Ratio(growth(kRouteFloor)),
              group.Verdict("per delivery, growth from 20 to 1,000 names / the floor's",
                            growth("ours") / growth(kRouteFloor), growth(CopyOf(kRouteFloor)) / growth(kRouteFloor),
                            1.0),
              group.NoneVerdict("allocations per delivery, 1,000 names",
                                AllocationsPerDelivery(kScaleNames, kScaleMost))});
    group.PrintCopies();
}

// Conversions: "tojson/SHAPE/CONTENDER", "tolua/SHAPE/CONTENDER".
Figure ConversionTime(const std::string& conversion, const std::string& shape, const std::string& contender) {
    return TimeOf(conversion + "/" + shape + "/" + contender);
}

// The two-pass floor of each conversion, shown and not judged: walking the
// source plus building the target.
Figure ConversionFloor(const std::string& conversion, const std::string& shape) {
    // The sum is formed within each run, like the ratios, so both parts come from the same
    // process.
    return ConversionTime(conversion, shape, "floor-traverse") + ConversionTime(conversion, shape, "floor-build");
}

struct ConversionTable {
    const char* group;
    const char* name;   // of ours
    const char* title;
    const char* walk;   // what the walk floor walks
    const char* build;  // what the build floor builds
    const char* peer;
    // The highest allowed ratio to the peer, by position: the order must stay that of `shapes` in
    // PrintConversion.
    double vsPeer[3];  // array, object, tree
};

void PrintConversion(const Runs& runs, const ConversionTable& table) {
    Group group(runs, table.group);
    group.PrintHeader(table.title, {"shape", "ours", std::string("floor: ") + table.walk,
                                    std::string("floor: ") + table.build, std::string("peer: ") + table.peer,
                                    "ours / build", "ours / walk + build", "ours / peer"});
    const char* const shapes[] = {"array", "object", "tree"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string shape = shapes[i];
        const auto time = [&table, &shape](const std::string& contender) {
            return ConversionTime(table.group, shape, contender);
        };
        const std::string what = std::string(table.name) + ", " + shape;
        const Figure floors = ConversionFloor(table.group, shape);
        PrintRow({shape, group.Time(time("ours")), group.Time(time("floor-traverse")),
                  group.Time(time("floor-build")), group.Time(time("peer-cjson")),
                  group.Ratio(time("ours") / time("floor-build")),
                  group.Ratio(time("ours") / floors),
                  group.Verdict(what + ", / " + table.peer, time("ours") / time("peer-cjson"),
                                time(CopyOf("peer-cjson")) / time("peer-cjson"), table.vsPeer[i])});
    }
    group.PrintCopies();
}

// Growth: ours against its one-pass floor at 10^6 elements over the same at
// the base size; ours may grow no faster than the floor. Walk + build is
// shown beside it, not judged: two passes, so no lower bound of one.
void PrintConversionsAtScale(const Runs& runs, const ConversionTable (&tables)[2]) {
    Group group(runs, "tojson");
    group.PrintHeader("Conversions at 10^6 elements, and their growth from the base size",
                      {"conversion", "shape", "ours", "floor: one pass", "ours / one pass", "ours / walk + build",
                       "growth: ours / one pass"});
    for (const ConversionTable& table : tables)
        for (const std::string shape : {"array", "object", "tree"}) {
            const std::string large = shape + "-1M";
            const auto time = [&table](const std::string& shape, const std::string& contender) {
                return ConversionTime(table.group, shape, contender);
            };
            const auto vsOnePass = [&time](const std::string& shape, const std::string& contender) {
                return time(shape, contender) / time(shape, "floor-onepass");
            };
            const std::string copy = CopyOf("floor-onepass");
            PrintRow({table.name, large, group.Time(time(large, "ours")), group.Time(time(large, "floor-onepass")),
                      group.Ratio(vsOnePass(large, "ours")),
                      group.Ratio(time(large, "ours") / ConversionFloor(table.group, large)),
                      group.Verdict(std::string(table.name) + ", growth to " + large + " / the one-pass floor's",
                                    vsOnePass(large, "ours") / vsOnePass(shape, "ours"),
                                    vsOnePass(large, copy) / vsOnePass(shape, copy), 1.0)});
        }
    group.PrintCopies();
}

// Ours against the one-pass floor on every shape that has both, smallest
// first (by the floor's time, within each kind of shape).
void PrintOnePass(const Runs& runs, const ConversionTable& table) {
    Group group(runs, table.group);
    std::set<std::string> found;
    for (const Run* run : group.Runs())
        for (const std::string& shape : run->CasesWith(table.group, "ours", "floor-onepass")) found.insert(shape);
    if (found.empty()) return;
    std::vector<std::pair<std::pair<std::string, double>, std::string>> ordered;
    for (const std::string& shape : found) {
        double time = 0;
        try {
            time = group.Of(ConversionTime(table.group, shape, "floor-onepass")).median;
        } catch (const NotMeasured&) {
        }
        ordered.push_back({{shape.substr(0, shape.find('-')), time}, shape});
    }
    std::sort(ordered.begin(), ordered.end());
    group.PrintHeader(std::string(table.name) + " against the one-pass floor",
                      {"shape", "ours", "floor: one pass", "floors: walk + build", "ours / one pass",
                       "ours / walk + build"});
    for (const auto& entry : ordered) {
        const std::string& shape = entry.second;
        const auto time = [&table, &shape](const std::string& contender) {
            return ConversionTime(table.group, shape, contender);
        };
        PrintRow({shape, group.Time(time("ours")), group.Time(time("floor-onepass")),
                  group.Time(ConversionFloor(table.group, shape)),
                  group.Verdict(std::string(table.name) + ", " + shape + ", / one pass",
                                time("ours") / time("floor-onepass"),
                                time(CopyOf("floor-onepass")) / time("floor-onepass"), 1.0),
                  group.Ratio(time("ours") / ConversionFloor(table.group, shape))});
    }
    group.PrintCopies();
}

Figure ManagerTime(int plugins, const std::string& contender) {
    return TimeOf("manager/" + std::to_string(plugins) + "/" + contender);
}

// What each further plug-in costs from `from` to `to` plug-ins.
Figure PerPlugin(const std::string& contender, int from, int to) {
    return (ManagerTime(to, contender) - ManagerTime(from, contender)) / (to - from);
}

void PrintScriptCalls(const Runs& runs) {
    Group group(runs, "call");
    group.PrintHeader("CallScriptFunction and the manager's construction (fresh Lua states, on the call's heap)",
                      {"case", "ours", "floor: Lua's own work", "floor: data model", "ours / Lua",
                       "ours / data model"});
    const auto call = [](const std::string& contender) { return TimeOf("call/100-lines/" + contender); };
    PrintRow({"call, 100-line script (data model: + the result read into its Json::Value)",
              group.Time(call("ours")), group.Time(call("floor")), group.Time(call("floor-json")),
              group.Ratio(call("ours") / call("floor")),
              group.Verdict("CallScriptFunction / Lua + the result's Json::Value, same heap",
                            call("ours") / call("floor-json"), call(CopyOf("floor-json")) / call("floor-json"), 1.0)});
    Group managers(runs, "manager");
    for (const int plugins : {10, 50, 100, 1000, 10000}) {
        const auto time = [plugins](const std::string& contender) { return ManagerTime(plugins, contender); };
        const Figure vsModel = time("ours") / time("floor-model");
        const std::string what = "manager, " + std::to_string(plugins) + " plug-ins, / data model";
        const std::string verdict = plugins == 10 ? managers.Ratio(vsModel)
                                                  : managers.Verdict(what, vsModel,
                                                                     time(CopyOf("floor-model")) / time("floor-model"),
                                                                     1.0);
        PrintRow({"manager, " + std::to_string(plugins) + " plug-ins (" + std::to_string(plugins / 5) + " custom)",
                  managers.Time(time("ours")), managers.Time(time("floor")), managers.Time(time("floor-model")),
                  managers.Ratio(time("ours") / time("floor")), verdict});
    }
    group.PrintCopies();
    managers.PrintCopies();
    // What the call's heap gains over malloc, on Lua's own work alone.
    group.PrintHeader("The call's heap against malloc: Lua's own work for the 100-line script",
                      {"Lua on malloc", "Lua on the call's heap", "malloc / heap"});
    PrintRow({group.Time(call("floor-malloc")), group.Time(call("floor")),
              group.Ratio(call("floor-malloc") / call("floor"))});
    // Each decade's cost per further plug-in, ours over the data-model floor's.
    managers.PrintHeader("Manager construction, cost of each further plug-in",
                         {"contender", "10 to 100", "100 to 1,000", "1,000 to 10,000"});
    for (const char* contender : {"ours", "floor", "floor-model", "floor-model-copy"})
        PrintRow({contender, managers.Time(PerPlugin(contender, 10, 100)),
                  managers.Time(PerPlugin(contender, 100, 1000)), managers.Time(PerPlugin(contender, 1000, 10000))});
    const auto overModel = [](const std::string& contender, int from, int to) {
        return PerPlugin(contender, from, to) / PerPlugin("floor-model", from, to);
    };
    PrintRow({"ours / floor-model", managers.Ratio(overModel("ours", 10, 100)),
              managers.Verdict("manager, each further plug-in 100 to 1,000, / data model",
                               overModel("ours", 100, 1000), overModel("floor-model-copy", 100, 1000), 1.0),
              managers.Verdict("manager, each further plug-in 1,000 to 10,000, / data model",
                               overModel("ours", 1000, 10000), overModel("floor-model-copy", 1000, 10000), 1.0)});
    managers.PrintCopies();
}

void PrintUIData(const Runs& runs) {
    Group group(runs, "uidata");
    group.PrintHeader("CUIData against the same data model in a library of its own, and a plain std::map",
                      {"operation", "ours", "floor: shared map, across a library", "std::map in the bench",
                       "ours / shared map", "ours / std::map"});
    for (const char* operation : {"SetData", "GetDataString", "GetDataShared"}) {
        const auto time = [operation](const std::string& contender) {
            return TimeOf(std::string("uidata/") + operation + "/" + contender);
        };
        PrintRow({operation, group.Time(time("ours")), group.Time(time("floor-shared")), group.Time(time("floor-map")),
                  group.Verdict(std::string("CUIData ") + operation + " / shared map",
                                time("ours") / time("floor-shared"),
                                time(CopyOf("floor-shared")) / time("floor-shared"), 1.0),
                  group.Ratio(time("ours") / time("floor-map"))});
    }
    group.PrintCopies();
}

// When and where: the first run's date, the machine's core count, the cores
// the runs were pinned to (scripts/bench.sh passes them as the context
// "cores") and the load averages the runs started with.
void PrintSetting(const Runs& runs) {
    const Json::Value& first = runs.front()->Context();
    double lowest = 1e9;
    double highest = 0;
    for (const Run* run : runs) {
        const double load = run->Context()["load_avg"][0].asDouble();
        lowest = std::min(lowest, load);
        highest = std::max(highest, load);
    }
    const std::string pinned = first.isMember("cores") ? ", on cores " + first["cores"].asString() : "";
    std::printf("Measured %s on a machine of %d cores%s (load average %.1f to %.1f at the start of the runs); %s.\n",
                first["date"].asString().substr(0, 10).c_str(), first["num_cpus"].asInt(), pinned.c_str(), lowest,
                highest, Counted(runs.size(), "run").c_str());
}

// Every goal of the tables above, in their order, one column per target.
void PrintGoals() {
    std::printf("\n## Goals\n\nEach target's cell: the median ratio (range over the runs); the median of the goal's "
                "A/A ratio ± its spread (half its range); the band (the largest A/A ratio of any run, taken either "
                "way); the verdict: ok when the median is within the goal and the A/A median within 1 ± its spread, "
                "MISSED when the median is beyond the goal times the band, else too noisy to judge.\n");
    for (const std::string& target : Targets())
        if (target.find("Wine") != std::string::npos) {
            std::printf("\nThe figures of the targets under Wine are Wine's: its heap is 13-16× glibc's.\n");
            break;
        }
    std::printf("\n");
    std::vector<std::string> header{"goal", "goal"};
    header.insert(header.end(), Targets().begin(), Targets().end());
    PrintRow(header);
    PrintRow(std::vector<std::string>(header.size(), "---"));
    for (const GoalRow& goal : Goals()) {
        std::vector<std::string> cells{goal.what, goal.goal};
        for (const std::string& target : Targets()) {
            const auto cell = goal.cells.find(target);
            cells.push_back(cell != goal.cells.end() ? cell->second : kNotMeasured);
        }
        PrintRow(cells);
    }
    std::printf("\n");
    for (const std::string& target : Targets()) {
        std::map<std::string, int> verdicts;
        for (const GoalRow& goal : Goals()) {
            const auto verdict = goal.verdicts.find(target);
            ++verdicts[verdict != goal.verdicts.end() ? verdict->second : kNotMeasured];
        }
        std::printf("%s: %s:", target.c_str(), Counted(Goals().size(), "goal").c_str());
        const char* separator = " ";
        for (const char* verdict : {"ok", "MISSED", "too noisy to judge", kNotMeasured}) {
            std::printf("%s%d %s", separator, verdicts[verdict], verdict);
            separator = ", ";
        }
        std::printf(".\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RESULTS.json...\n", argv[0]);
        return 2;
    }
    try {
        std::vector<Run> runs;
        for (int i = 1; i < argc; ++i) runs.emplace_back(argv[i]);
        std::map<std::string, Runs> byTarget;
        for (const Run& run : runs) {
            if (byTarget.count(run.Target()) == 0) Targets().push_back(run.Target());
            byTarget[run.Target()].push_back(&run);
        }
        const ConversionTable conversions[] = {
            {"tojson", "ScriptValueToJson", "ScriptValueToJson (Lua table to Json::Value)", "lua_next walk",
             "build Json::Value", "cjson.encode + parse", {0.35, 0.5, 0.5}},
            {"tolua", "PushJsonToScript", "PushJsonToScript (Json::Value to Lua table)", "walk Json::Value",
             "build Lua tables", "cjson.decode", {0.55, 0.65, 0.6}},
        };
        for (const std::string& target : Targets()) {
            const Runs& targetRuns = byTarget[target];
            CurrentTarget() = target;
            std::printf("%s## %s\n\n", target == Targets().front() ? "" : "\n", target.c_str());
            PrintSetting(targetRuns);
            PrintRouting(targetRuns);
            PrintRoutingAtScale(targetRuns);
            for (const ConversionTable& table : conversions) PrintConversion(targetRuns, table);
            for (const ConversionTable& table : conversions) PrintOnePass(targetRuns, table);
            PrintConversionsAtScale(targetRuns, conversions);
            PrintScriptCalls(targetRuns);
            PrintUIData(targetRuns);
        }
        PrintGoals();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
