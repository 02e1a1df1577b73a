// uidata_bench_table RESULTS.json...: prints, from the JSON files that
// uidata_bench writes (--benchmark_out), one per run, the times of every
// contender and the ratios against the goals, as Markdown tables.
//
// Benchmarks are named "group/case/contender". Within a run, a contender's
// figure is the median over its repetitions; every ratio is then worked out
// per run and printed as the median over the runs with their range, "1.05
// (1.02-1.09)". A goal holds ("ok") only when the whole range is within it,
// else "MISSED". A group counts the runs that hold its benchmarks: some
// groups run in more builds than others.

#include <algorithm>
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

// The repetitions of one benchmark, one element per repetition in file order. Allocations are
// filled only from entries that carry the counter, so that vector can stay empty while the times
// are there.
struct Figures {
    std::vector<double> cpuNanoseconds;
    std::vector<double> allocationsPerRequest;
};

// Takes its argument by value because it sorts it; the caller's figures keep their order. Of an
// even number of values it returns the mean of the middle two: {3, 1, 2, 10} sorts to 1, 2, 3, 10
// and gives 2.5. An empty input throws, which is how a counter that was not recorded shows itself.
double Median(std::vector<double> values) {
    if (values.empty()) throw std::runtime_error("no figures");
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
    // The median of the allocation counter over the repetitions. Throws both for an unknown
    // benchmark and for one that never reported the counter.
    double Allocations(const std::string& name) const { return Median(Find(name).allocationsPerRequest); }

    bool HasGroup(const std::string& group) const {
        // The map is sorted, so names with the prefix "route/" stand together and the first name
        // not less than the prefix is one of them if there are any. The slash belongs to the
        // prefix: without it, a group whose name merely starts with the same letters would match
        // as well.
        const auto next = m_figures.lower_bound(group + "/");
        return next != m_figures.end() && next->first.compare(0, group.size() + 1, group + "/") == 0;
    }

    const Json::Value& Context() const { return m_context; }

private:
    // Throws for a missing name instead of giving an empty result, so a renamed or unregistered
    // benchmark stops the report rather than leaving a wrong cell.
    const Figures& Find(const std::string& name) const {
        const auto found = m_figures.find(name);
        if (found == m_figures.end()) throw std::runtime_error("no result for " + name);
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

std::string FormatSpread(const Spread& spread) {
    return FormatNumber("%.2f", spread.median) + " (" + FormatNumber("%.2f", spread.low) + "-" +
           FormatNumber("%.2f", spread.high) + ")";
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

// The runs that hold one group's benchmarks, and the cells made from them.
class Group {
public:
    // Keeps pointers into `runs`, so that vector must outlive the group and must not grow
    // meanwhile. Runs without the group are left out rather than treated as errors, but at least
    // one has to remain.
    Group(const std::vector<Run>& runs, const std::string& group) {
        for (const Run& run : runs)
            if (run.HasGroup(group)) m_runs.push_back(&run);
        if (m_runs.empty()) throw std::runtime_error("no results for " + group);
    }

    // Applies the figure once to each run held, then summarises. The constructor guarantees at
    // least one run, which Median and the dereferenced minimum and maximum rely on.
    Spread Of(const Figure& figure) const {
        std::vector<double> values;
        for (const Run* run : m_runs) values.push_back(figure(*run));
        return {Median(values), *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end())};
    }

    // The median over the runs of a time, formatted.
    std::string Time(const Figure& time) const { return FormatTime(Of(time).median); }
    std::string Ratio(const Figure& ratio) const { return FormatSpread(Of(ratio)); }
    // "1.05 (1.02-1.09) ≤ 1.1 ok": the range as printed decides.
    std::string Verdict(const Figure& ratio, double goal) const {
        const Spread spread = Of(ratio);
        // Rounds the upper end exactly as it is printed before comparing, so the verdict never
        // contradicts the text beside it. Against a goal of 1.1, a high of 1.104 prints as 1.10
        // and holds, while 1.106 prints as 1.11 and misses.
        const bool holds = std::stod(FormatNumber("%.2f", spread.high)) <= goal;
        return FormatSpread(spread) + " ≤ " + FormatNumber("%g", goal) + (holds ? " ok" : " MISSED");
    }
    std::string Count(const Figure& count) const { return FormatNumber("%.2f", Of(count).median); }
    // For counts that should be zero. The median is shown but the highest run decides, and here
    // unrounded: runs of 0, 0 and 0.5 print "0.00 (= 0 MISSED)". A negative difference also
    // passes.
    std::string NoneVerdict(const Figure& count) const {
        const Spread spread = Of(count);
        return FormatNumber("%.2f", spread.median) + (spread.high <= 0 ? " (= 0 ok)" : " (= 0 MISSED)");
    }

    // Prints the title with the number of runs behind the table, then the column row and the
    // separator row that Markdown needs. Rows printed afterwards must have as many cells as
    // `columns`.
    void PrintHeader(const std::string& title, const std::vector<std::string>& columns) const {
        std::set<std::string> builds;
        // Builds are told apart by the executable path in the context, so three runs of which two
        // used the same path count as "3 runs, 2 builds".
        for (const Run* run : m_runs) builds.insert(run->Context()["executable"].asString());
        std::printf("\n**%s** (%s, %s)\n\n", title.c_str(), Counted(m_runs.size(), "run").c_str(),
                    Counted(builds.size(), "build").c_str());
        PrintRow(columns);
        PrintRow(std::vector<std::string>(columns.size(), "---"));
    }

private:
    // Not owned; they point into the vector given to the constructor.
    std::vector<const Run*> m_runs;
};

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

void PrintRouting(const std::vector<Run>& runs) {
    const Group group(runs, "route");
    group.PrintHeader("Routing a request by method to N handlers (registry of 20 names; time per request)",
                      {"N", "ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "peer: signals2", "ours / data model", "ours / data model + key reads", "ours / signals2",
                       "allocations per request"});
    for (const int handlers : {1, 8, kBaseMost}) {
        const auto time = [handlers](const char* contender) { return RouteTime(kBaseNames, handlers, contender); };
        // Only the row for one handler is held to the goal of 1.1. The larger counts print the
        // range alone, as the cost per further handler has its own, stricter goal of 1.0 in the
        // next table.
        const Figure vsFloor = time("ours") / time("floor-model-keys");
        PrintRow({std::to_string(handlers), group.Time(time("ours")), group.Time(time("floor-loop")),
                  group.Time(time("floor-model")), group.Time(time("floor-model-keys")),
                  group.Time(time("peer-signals2")), group.Ratio(time("ours") / time("floor-model")),
                  handlers == 1 ? group.Verdict(vsFloor, 1.1) : group.Ratio(vsFloor),
                  group.Ratio(time("ours") / time("peer-signals2")),
                  group.Count(AllocationsOf(RouteName(kBaseNames, handlers, "ours")))});
    }
    const auto delivery = [](const char* contender) { return PerDelivery(kBaseNames, kBaseMost, contender); };
    group.PrintHeader("Per delivery (the cost of each further handler, from N = 1 to 64)",
                      {"ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "peer: signals2", "ours / data model", "ours / data model + key reads", "ours / signals2",
                       "allocations per delivery"});
    PrintRow({group.Time(delivery("ours")), group.Time(delivery("floor-loop")), group.Time(delivery("floor-model")),
              group.Time(delivery("floor-model-keys")), group.Time(delivery("peer-signals2")),
              group.Ratio(delivery("ours") / delivery("floor-model")),
              group.Verdict(delivery("ours") / delivery("floor-model-keys"), 1.0),
              group.Ratio(delivery("ours") / delivery("peer-signals2")),
              group.NoneVerdict(AllocationsPerDelivery(kBaseNames, kBaseMost))});
}

void PrintRoutingAtScale(const std::vector<Run>& runs) {
    const Group group(runs, "route");
    group.PrintHeader("Routing with a registry of 1,000 names (time per request)",
                      {"N", "ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "ours / data model + key reads", "allocations per request"});
    for (const int handlers : {1, 64, kScaleMost}) {
        const auto time = [handlers](const char* contender) { return RouteTime(kScaleNames, handlers, contender); };
        PrintRow({std::to_string(handlers), group.Time(time("ours")), group.Time(time("floor-loop")),
                  group.Time(time("floor-model")), group.Time(time("floor-model-keys")),
                  group.Ratio(time("ours") / time("floor-model-keys")),
                  group.Count(AllocationsOf(RouteName(kScaleNames, handlers, "ours")))});
    }
    // Growth: per delivery with 1,000 names (N up to 1,024) over per delivery
    // with 20 names (N up to 64); ours may grow no faster than the floor.
    const auto growth = [](const char* contender) {
        // A ratio of two slopes: 12 ns per delivery at scale against 10 ns at the base size is a
        // growth of 1.2.
        return PerDelivery(kScaleNames, kScaleMost, contender) / PerDelivery(kBaseNames, kBaseMost, contender);
    };
    const auto delivery = [](const char* contender) { return PerDelivery(kScaleNames, kScaleMost, contender); };
    group.PrintHeader("Per delivery with 1,000 names (from N = 1 to 1,024), and its growth from 20 names",
                      {"ours", "floor: data model + key reads", "ours / floor", "growth: ours",
                       "growth: floor", "growth: ours / floor", "allocations per delivery"});
    // The goal applies to our growth divided by the floor's, so slowdowns that hit both, such as
    // larger data missing the caches, are not held against ours. Growths of 1.2 and 1.15 give
    // 1.04, within 1.1.
    PrintRow({group.Time(delivery("ours")), group.Time(delivery("floor-model-keys")),
              group.Ratio(delivery("ours") / delivery("floor-model-keys")), group.Ratio(growth("ours")),
              group.Ratio(growth("floor-model-keys")),
              group.Verdict(growth("ours") / growth("floor-model-keys"), 1.1),
              group.NoneVerdict(AllocationsPerDelivery(kScaleNames, kScaleMost))});
}

// Conversions: "tojson/SHAPE/CONTENDER", "tolua/SHAPE/CONTENDER".
Figure ConversionTime(const std::string& conversion, const std::string& shape, const char* contender) {
    return TimeOf(conversion + "/" + shape + "/" + contender);
}

// The floor of each conversion: walking the source plus building the target.
Figure ConversionFloor(const std::string& conversion, const std::string& shape) {
    // The sum is formed within each run, like the ratios, so both parts come from the same
    // process.
    return ConversionTime(conversion, shape, "floor-traverse") + ConversionTime(conversion, shape, "floor-build");
}

// What differs between the two conversion tables. `group` serves both to select the runs and as
// the first part of the benchmark names.
struct ConversionTable {
    const char* group;
    const char* title;
    const char* walk;   // what the walk floor walks
    const char* build;  // what the build floor builds
    const char* peer;
    // The highest allowed ratio to walk plus build, the same for the three shapes.
    double vsFloors;
    // The highest allowed ratio to the peer, by position: the order must stay that of `shapes` in
    // PrintConversion.
    double vsPeer[3];  // array, object, tree
};

void PrintConversion(const std::vector<Run>& runs, const ConversionTable& table) {
    const Group group(runs, table.group);
    group.PrintHeader(table.title, {"shape", "ours", std::string("floor: ") + table.walk,
                                    std::string("floor: ") + table.build, std::string("peer: ") + table.peer,
                                    "ours / build", "ours / walk + build", "ours / peer"});
    const char* const shapes[] = {"array", "object", "tree"};
    for (int i = 0; i < 3; ++i) {
        const auto time = [&table, &shapes, i](const char* contender) {
            return ConversionTime(table.group, shapes[i], contender);
        };
        PrintRow({shapes[i], group.Time(time("ours")), group.Time(time("floor-traverse")),
                  group.Time(time("floor-build")), group.Time(time("peer-cjson")),
                  group.Ratio(time("ours") / time("floor-build")),
                  group.Verdict(time("ours") / ConversionFloor(table.group, shapes[i]), table.vsFloors),
                  group.Verdict(time("ours") / time("peer-cjson"), table.vsPeer[i])});
    }
}

// Growth: ours against its floors at 10^6 elements over the same at the base
// size; ours may grow no faster than its floors.
void PrintConversionsAtScale(const std::vector<Run>& runs) {
    // Runs are selected by "tojson" alone, yet the rows read "tolua" as well. That works because
    // both groups are registered by the same function, so a full run has both; a run filtered down
    // to one of them would throw.
    const Group group(runs, "tojson");
    group.PrintHeader("Conversions at 10^6 elements, and their growth from the base size",
                      {"conversion", "shape", "ours", "floors (walk + build)", "ours / floors",
                       "growth: ours / floors"});
    for (const std::string conversion : {"tojson", "tolua"})
        for (const std::string shape : {"array", "object", "tree"}) {
            const std::string large = shape + "-1M";
            const Figure ours = ConversionTime(conversion, large, "ours");
            const Figure atScale = ours / ConversionFloor(conversion, large);
            // The base size has the plain shape name, the large one the suffix "-1M". Dividing the
            // two ratios gives the growth: 1.3 at scale against 1.2 at the base is 1.08, which
            // holds against 1.1.
            const Figure atBase = ConversionTime(conversion, shape, "ours") / ConversionFloor(conversion, shape);
            PrintRow({conversion == "tojson" ? "ScriptValueToJson" : "PushJsonToScript", large,
                      group.Time(ours), group.Time(ConversionFloor(conversion, large)), group.Ratio(atScale),
                      group.Verdict(atScale / atBase, 1.1)});
        }
}

Figure ManagerTime(int plugins, const char* contender) {
    return TimeOf("manager/" + std::to_string(plugins) + "/" + contender);
}

// What each further plug-in costs from `from` to `to` plug-ins.
Figure PerPlugin(const char* contender, int from, int to) {
    // The slope between two sizes, which leaves out the fixed cost of a manager. `to` must differ
    // from `from`.
    return (ManagerTime(to, contender) - ManagerTime(from, contender)) / (to - from);
}

void PrintScriptCalls(const std::vector<Run>& runs) {
    // As with the conversions at scale, the runs are chosen by one group, "call", while the tables
    // also read "manager" figures from them; a run needs both.
    const Group group(runs, "call");
    group.PrintHeader("CallScriptFunction and the manager's construction (fresh Lua states)",
                      {"case", "ours", "floor: Lua's own work", "floor: data model", "ours / Lua",
                       "ours / data model"});
    const auto call = [](const char* contender) { return TimeOf(std::string("call/100-lines/") + contender); };
    PrintRow({"call, 100-line script (data model: + the result's Json::Value)", group.Time(call("ours")),
              group.Time(call("floor")), group.Time(call("floor-json")), group.Ratio(call("ours") / call("floor")),
              group.Verdict(call("ours") / call("floor-json"), 1.05)});
    for (const int plugins : {10, 50, 100, 1000, 10000}) {
        const auto time = [plugins](const char* contender) { return ManagerTime(plugins, contender); };
        const Figure vsModel = time("ours") / time("floor-model");
        // The number of custom plug-ins is worked out here for the label, one in five, and not
        // read from the results. It has to agree with what the manager benchmark builds.
        PrintRow({"manager, " + std::to_string(plugins) + " plug-ins (" + std::to_string(plugins / 5) + " custom)",
                  group.Time(time("ours")), group.Time(time("floor")), group.Time(time("floor-model")),
                  group.Ratio(time("ours") / time("floor")),
                  plugins == 50 || plugins == 1000 ? group.Verdict(vsModel, 1.1) : group.Ratio(vsModel)});
    }
    // Linear growth: each further plug-in costs as much at 10,000 as at 1,000.
    group.PrintHeader("Manager construction, cost of each further plug-in",
                      {"contender", "10 to 100", "100 to 1,000", "1,000 to 10,000", "growth 100 to 10,000"});
    for (const char* contender : {"ours", "floor", "floor-model"}) {
        // The slope of the last interval over that of the one before; 1.0 means exactly linear.
        // The interval from 10 to 100 is printed but does not enter the growth. Only ours has a
        // goal, the floors show what growth is to be expected.
        const Figure growth = PerPlugin(contender, 1000, 10000) / PerPlugin(contender, 100, 1000);
        PrintRow({contender, group.Time(PerPlugin(contender, 10, 100)), group.Time(PerPlugin(contender, 100, 1000)),
                  group.Time(PerPlugin(contender, 1000, 10000)),
                  std::string(contender) == "ours" ? group.Verdict(growth, 1.1) : group.Ratio(growth)});
    }
}

void PrintUIData(const std::vector<Run>& runs) {
    const Group group(runs, "uidata");
    group.PrintHeader("CUIData against the same data model in a library of its own, and a plain std::map",
                      {"operation", "ours", "floor: shared map, across a library", "std::map in the bench",
                       "ours / shared map", "ours / std::map"});
    for (const char* operation : {"SetData", "GetDataString", "GetDataShared"}) {
        const auto time = [operation](const char* contender) {
            return TimeOf(std::string("uidata/") + operation + "/" + contender);
        };
        // The goal is set against the shared map, which pays for a library boundary too. The ratio
        // to the map inside the bench is printed without a verdict.
        PrintRow({operation, group.Time(time("ours")), group.Time(time("floor-shared")), group.Time(time("floor-map")),
                  group.Verdict(time("ours") / time("floor-shared"), 1.1),
                  group.Ratio(time("ours") / time("floor-map"))});
    }
}

// When and where: the first run's date, the machine's core count and the
// load averages the runs started with.
void PrintSetting(const std::vector<Run>& runs) {
    const Json::Value& first = runs.front().Context();
    // Starting values that the first run's load replaces, since loads are not negative and stay
    // far below 1e9.
    double lowest = 1e9;
    double highest = 0;
    for (const Run& run : runs) {
        // The first entry is the one-minute average. A file without load averages yields 0 here.
        const double load = run.Context()["load_avg"][0].asDouble();
        lowest = std::min(lowest, load);
        highest = std::max(highest, load);
    }
    // The first ten characters of the timestamp are the day. Date and core count come from the
    // first file alone, so the files should stem from one machine.
    std::printf("Measured %s on %d cores (load average %.1f to %.1f at the start of the runs); %s.\n",
                first["date"].asString().substr(0, 10).c_str(), first["num_cpus"].asInt(), lowest, highest,
                Counted(runs.size(), "run").c_str());
}

}  // namespace

// Exits with 2 for missing arguments and 1 when a file or a result is missing. A missed goal does
// not change the exit code; it is visible only in the tables.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RESULTS.json...\n", argv[0]);
        return 2;
    }
    try {
        std::vector<Run> runs;
        // Reads all files before printing anything, so an unreadable one leaves no partial report.
        // The vector is also complete by then, as the groups' pointers into it require. A result
        // found missing later does leave the tables already printed.
        for (int i = 1; i < argc; ++i) runs.emplace_back(argv[i]);
        PrintSetting(runs);
        PrintRouting(runs);
        PrintRoutingAtScale(runs);
        // Goals against the peer are below 1 because ours has to be faster: 0.35 allows at most 35
        // percent of the peer's time for arrays.
        PrintConversion(runs, {"tojson", "ScriptValueToJson (Lua table to Json::Value)", "lua_next walk",
                               "build Json::Value", "cjson.encode + parse", 1.25, {0.35, 0.5, 0.5}});
        PrintConversion(runs, {"tolua", "PushJsonToScript (Json::Value to Lua table)", "walk Json::Value",
                               "build Lua tables", "cjson.decode", 1.1, {0.55, 0.65, 0.6}});
        PrintConversionsAtScale(runs);
        PrintScriptCalls(runs);
        PrintUIData(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
