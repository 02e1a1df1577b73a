// uidata_bench_table RESULTS.json...: prints, from the JSON files that
// uidata_bench writes (--benchmark_out), one per run, the times of every
// contender and the ratios against the goals, as Markdown tables.
//
// Benchmarks are named "group/case/contender". Within a run, a contender's
// figure is the median over its repetitions; every ratio is then worked out
// per run and printed as the median over the runs with their range, "1.05
// (1.02-1.09)". Where a group ran in several builds (the layout builds), the
// median is over the builds, each build's figure the median of its runs; the
// range still covers every run. A group counts the runs that hold its
// benchmarks: some groups run in more builds than others.
//
// The noise of the run decides with: every group has an A/A control, a second
// copy of one of its floors ("control"), and for each goal the same figure is
// worked out with the control in place of ours and the copied floor as the
// floor. Its worst ratio in any run, taken either way (1.04 for 0.96), is the
// goal's band. A goal "<= g" holds ("ok") when the median is within g and
// every run within g times the band (or within the goal's own run limit,
// where it has one and that is wider). When it does not hold and the band is
// wider than 1.10, the run cannot tell: "too noisy to judge", else "MISSED".
// Under each table, the controls; at the end, every goal in one summary.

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

struct Figures {
    std::vector<double> cpuNanoseconds;
    std::vector<double> allocationsPerRequest;
};

double Median(std::vector<double> values) {
    if (values.empty()) throw std::runtime_error("no figures");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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
            if (run["run_type"].asString() != "iteration" || run.isMember("error_occurred")) continue;
            Figures& figures = m_figures[run["run_name"].asString()];
            figures.cpuNanoseconds.push_back(run["cpu_time"].asDouble() * NanosecondsPer(run["time_unit"].asString()));
            if (run.isMember("allocs_per_request"))
                figures.allocationsPerRequest.push_back(run["allocs_per_request"].asDouble());
        }
    }

    // The median CPU time of `name`, in nanoseconds.
    double Time(const std::string& name) const { return Median(Find(name).cpuNanoseconds); }
    double Allocations(const std::string& name) const { return Median(Find(name).allocationsPerRequest); }

    bool HasGroup(const std::string& group) const {
        const auto next = m_figures.lower_bound(group + "/");
        return next != m_figures.end() && next->first.compare(0, group.size() + 1, group + "/") == 0;
    }

    const Json::Value& Context() const { return m_context; }

private:
    const Figures& Find(const std::string& name) const {
        const auto found = m_figures.find(name);
        if (found == m_figures.end()) throw std::runtime_error("no result for " + name);
        return found->second;
    }

    Json::Value m_context;
    std::map<std::string, Figures> m_figures;
};

// A figure that each run yields: a time, a ratio, a count.
using Figure = std::function<double(const Run&)>;

Figure TimeOf(const std::string& name) {
    return [name](const Run& run) { return run.Time(name); };
}

Figure operator/(const Figure& a, const Figure& b) {
    return [a, b](const Run& run) { return a(run) / b(run); };
}

Figure operator+(const Figure& a, const Figure& b) {
    return [a, b](const Run& run) { return a(run) + b(run); };
}

Figure operator-(const Figure& a, const Figure& b) {
    return [a, b](const Run& run) { return a(run) - b(run); };
}

Figure operator/(const Figure& a, double divisor) {
    return [a, divisor](const Run& run) { return a(run) / divisor; };
}

struct Spread {
    double median;
    double low;
    double high;
};

std::string FormatNumber(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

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

double Rounded(double value) { return std::stod(FormatNumber("%.2f", value)); }

// A goal as the summary lists it.
struct GoalRow {
    std::string what;
    std::string figure;
    std::string goal;
    std::string band;
    std::string verdict;
};

std::vector<GoalRow>& Goals() {
    static std::vector<GoalRow> goals;
    return goals;
}

constexpr double kNoisiestBand = 1.10;

// The runs that hold one group's benchmarks, and the cells made from them.
class Group {
public:
    Group(const std::vector<Run>& runs, const std::string& group) {
        for (const Run& run : runs)
            if (run.HasGroup(group)) m_runs.push_back(&run);
        if (m_runs.empty()) throw std::runtime_error("no results for " + group);
        for (const Run* run : m_runs) m_builds.insert(Build(*run));
    }

    Spread Of(const Figure& figure) const {
        std::map<std::string, std::vector<double>> byBuild;
        std::vector<double> values;
        for (const Run* run : m_runs) {
            values.push_back(figure(*run));
            byBuild[Build(*run)].push_back(values.back());
        }
        std::vector<double> buildMedians;
        for (const auto& build : byBuild) buildMedians.push_back(Median(build.second));
        return {Median(buildMedians), *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end())};
    }

    // The worst ratio of an A/A control in any run, taken either way.
    double Band(const Figure& control) const {
        double band = 1;
        for (const Run* run : m_runs) {
            const double ratio = control(*run);
            band = std::max(band, std::max(ratio, 1 / ratio));
        }
        return band;
    }

    // The median over the runs of a time, formatted.
    std::string Time(const Figure& time) const { return FormatTime(Of(time).median); }
    std::string Ratio(const Figure& ratio) const { return FormatSpread(Of(ratio)); }

    // "1.05 (1.02-1.09) ≤ 1.1 ok" for the goal "ratio <= goal", judged with the
    // band of `control` (see the top of this file); the figures as printed,
    // the band's too, decide. `runLimit`: the goal's own limit for every run, if it has one.
    // The control goes under the table as `what`, the goal into the summary.
    std::string Verdict(const std::string& what, const Figure& ratio, const Figure& control, double goal,
                        double runLimit = 0) {
        const Spread spread = Of(ratio);
        const double band = Rounded(Band(control));
        const double limit = std::max(runLimit, goal * band);
        const bool holds = Rounded(spread.median) <= goal && Rounded(spread.high) <= limit + 1e-9;
        const char* verdict = holds ? "ok" : band > kNoisiestBand ? "too noisy to judge" : "MISSED";
        std::string goalText = "≤ " + FormatNumber("%g", goal);
        if (runLimit > goal) goalText += ", every run ≤ " + FormatNumber("%g", runLimit);
        m_controls.push_back(what + " " + FormatSpread(Of(control)));
        Goals().push_back({what, FormatSpread(spread), goalText, FormatNumber("%.2f", band), verdict});
        return FormatSpread(spread) + " " + goalText + " " + verdict;
    }
    std::string Count(const Figure& count) const { return FormatNumber("%.2f", Of(count).median); }
    // A count that must be 0 in every run; no noise can make it so.
    std::string NoneVerdict(const std::string& what, const Figure& count) const {
        const Spread spread = Of(count);
        const char* verdict = spread.high <= 0 ? "ok" : "MISSED";
        Goals().push_back({what, FormatNumber("%.2f", spread.high), "= 0", "", verdict});
        return FormatNumber("%.2f", spread.median) + " (= 0 " + verdict + ")";
    }

    void PrintHeader(const std::string& title, const std::vector<std::string>& columns) const {
        std::printf("\n**%s** (%s, %s)\n\n", title.c_str(), Counted(m_runs.size(), "run").c_str(),
                    Counted(m_builds.size(), "build").c_str());
        PrintRow(columns);
        PrintRow(std::vector<std::string>(columns.size(), "---"));
    }

    // Under the table: the controls of its goals, each the control's figure
    // with the median over the runs and the range.
    void PrintControls(const std::string& copied) {
        if (m_controls.empty()) return;
        std::string line = "A/A control (a second copy of " + copied + "), the same figures with it for ours: ";
        for (size_t i = 0; i < m_controls.size(); ++i) line += (i == 0 ? "" : "; ") + m_controls[i];
        std::printf("\n%s.\n", line.c_str());
        m_controls.clear();
    }

private:
    static std::string Build(const Run& run) { return run.Context()["executable"].asString(); }

    std::vector<const Run*> m_runs;
    std::set<std::string> m_builds;
    std::vector<std::string> m_controls;
};

// Routing: "route/NAMES/HANDLERS/CONTENDER".
std::string RouteName(int names, int handlers, const std::string& contender) {
    return "route/" + std::to_string(names) + "/" + std::to_string(handlers) + "/" + contender;
}

Figure RouteTime(int names, int handlers, const std::string& contender) {
    return TimeOf(RouteName(names, handlers, contender));
}

// What each further handler on the route costs, from 1 to `most` handlers.
Figure PerDelivery(int names, int most, const std::string& contender) {
    return (RouteTime(names, most, contender) - RouteTime(names, 1, contender)) / (most - 1);
}

Figure AllocationsOf(const std::string& name) {
    return [name](const Run& run) { return run.Allocations(name); };
}

Figure AllocationsPerDelivery(int names, int most) {
    return (AllocationsOf(RouteName(names, most, "ours")) - AllocationsOf(RouteName(names, 1, "ours"))) / (most - 1);
}

constexpr int kBaseNames = 20;
constexpr int kBaseMost = 64;
constexpr int kScaleNames = 1000;
constexpr int kScaleMost = 1024;

constexpr char kRouteControl[] = "floor: data model + key reads";

void PrintRouting(const std::vector<Run>& runs) {
    Group group(runs, "route");
    group.PrintHeader("Routing a request by method to N handlers (registry of 20 names; time per request)",
                      {"N", "ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "peer: signals2", "ours / data model", "ours / data model + key reads", "ours / signals2",
                       "allocations per request"});
    for (const int handlers : {1, 8, kBaseMost}) {
        const auto time = [handlers](const char* contender) { return RouteTime(kBaseNames, handlers, contender); };
        const Figure vsFloor = time("ours") / time("floor-model-keys");
        PrintRow({std::to_string(handlers), group.Time(time("ours")), group.Time(time("floor-loop")),
                  group.Time(time("floor-model")), group.Time(time("floor-model-keys")),
                  group.Time(time("peer-signals2")), group.Ratio(time("ours") / time("floor-model")),
                  handlers == 1 ? group.Verdict("routing per request, N = 1, / data model + key reads", vsFloor,
                                                time("control") / time("floor-model-keys"), 1.1)
                                : group.Ratio(vsFloor),
                  group.Ratio(time("ours") / time("peer-signals2")),
                  group.Count(AllocationsOf(RouteName(kBaseNames, handlers, "ours")))});
    }
    group.PrintControls(kRouteControl);
    const auto delivery = [](const char* contender) { return PerDelivery(kBaseNames, kBaseMost, contender); };
    group.PrintHeader("Per delivery (the cost of each further handler, from N = 1 to 64)",
                      {"ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "peer: signals2", "ours / data model", "ours / data model + key reads", "ours / signals2",
                       "allocations per delivery"});
    PrintRow({group.Time(delivery("ours")), group.Time(delivery("floor-loop")), group.Time(delivery("floor-model")),
              group.Time(delivery("floor-model-keys")), group.Time(delivery("peer-signals2")),
              group.Ratio(delivery("ours") / delivery("floor-model")),
              group.Verdict("routing per delivery / data model + key reads",
                            delivery("ours") / delivery("floor-model-keys"),
                            delivery("control") / delivery("floor-model-keys"), 1.0),
              group.Ratio(delivery("ours") / delivery("peer-signals2")),
              group.NoneVerdict("allocations per delivery, 20 names", AllocationsPerDelivery(kBaseNames, kBaseMost))});
    group.PrintControls(kRouteControl);
}

void PrintRoutingAtScale(const std::vector<Run>& runs) {
    Group group(runs, "route");
    group.PrintHeader("Routing with a registry of 1,000 names (time per request)",
                      {"N", "ours", "floor: pointer loop", "floor: data model", "floor: data model + key reads",
                       "ours / data model + key reads", "control / data model + key reads",
                       "allocations per request"});
    for (const int handlers : {1, 64, kScaleMost}) {
        const auto time = [handlers](const char* contender) { return RouteTime(kScaleNames, handlers, contender); };
        PrintRow({std::to_string(handlers), group.Time(time("ours")), group.Time(time("floor-loop")),
                  group.Time(time("floor-model")), group.Time(time("floor-model-keys")),
                  group.Ratio(time("ours") / time("floor-model-keys")),
                  group.Ratio(time("control") / time("floor-model-keys")),
                  group.Count(AllocationsOf(RouteName(kScaleNames, handlers, "ours")))});
    }
    // Growth: per delivery with 1,000 names (N up to 1,024) over per delivery
    // with 20 names (N up to 64); ours may grow no faster than the floor.
    const auto growth = [](const char* contender) {
        return PerDelivery(kScaleNames, kScaleMost, contender) / PerDelivery(kBaseNames, kBaseMost, contender);
    };
    const auto delivery = [](const char* contender) { return PerDelivery(kScaleNames, kScaleMost, contender); };
    group.PrintHeader("Per delivery with 1,000 names (from N = 1 to 1,024), and its growth from 20 names",
                      {"ours", "floor: data model + key reads", "ours / floor", "growth: ours",
                       "growth: floor", "growth: ours / floor", "allocations per delivery"});
    PrintRow({group.Time(delivery("ours")), group.Time(delivery("floor-model-keys")),
              group.Ratio(delivery("ours") / delivery("floor-model-keys")), group.Ratio(growth("ours")),
              group.Ratio(growth("floor-model-keys")),
              group.Verdict("per delivery, growth from 20 to 1,000 names / the floor's",
                            growth("ours") / growth("floor-model-keys"),
                            growth("control") / growth("floor-model-keys"), 1.1),
              group.NoneVerdict("allocations per delivery, 1,000 names",
                                AllocationsPerDelivery(kScaleNames, kScaleMost))});
    group.PrintControls(kRouteControl);
}

// Conversions: "tojson/SHAPE/CONTENDER", "tolua/SHAPE/CONTENDER".
Figure ConversionTime(const std::string& conversion, const std::string& shape, const char* contender) {
    return TimeOf(conversion + "/" + shape + "/" + contender);
}

// The floor of each conversion: walking the source plus building the target.
Figure ConversionFloor(const std::string& conversion, const std::string& shape) {
    return ConversionTime(conversion, shape, "floor-traverse") + ConversionTime(conversion, shape, "floor-build");
}

struct ConversionTable {
    const char* group;
    const char* name;   // of ours
    const char* title;
    const char* walk;   // what the walk floor walks
    const char* build;  // what the build floor builds
    const char* peer;
    const char* copied;  // the floor that the control copies
    const char* copiedName;  // its contender name
    double vsFloors;
    double vsPeer[3];  // array, object, tree
};

// The A/A control's figure of a conversion: the control over the floor it copies.
Figure ConversionControl(const ConversionTable& table, const std::string& shape) {
    return ConversionTime(table.group, shape, "control") / ConversionTime(table.group, shape, table.copiedName);
}

void PrintConversion(const std::vector<Run>& runs, const ConversionTable& table) {
    Group group(runs, table.group);
    group.PrintHeader(table.title, {"shape", "ours", std::string("floor: ") + table.walk,
                                    std::string("floor: ") + table.build, std::string("peer: ") + table.peer,
                                    "ours / build", "ours / walk + build", "ours / peer"});
    for (const std::string shape : {"array", "object", "tree"}) {
        const auto time = [&table, &shape](const char* contender) {
            return ConversionTime(table.group, shape, contender);
        };
        const Figure control = ConversionControl(table, shape);
        const std::string what = std::string(table.name) + ", " + shape;
        PrintRow({shape, group.Time(time("ours")), group.Time(time("floor-traverse")),
                  group.Time(time("floor-build")), group.Time(time("peer-cjson")),
                  group.Ratio(time("ours") / time("floor-build")),
                  group.Verdict(what + ", / walk + build", time("ours") / ConversionFloor(table.group, shape),
                                control, table.vsFloors),
                  group.Verdict(what + ", / " + table.peer, time("ours") / time("peer-cjson"), control,
                                table.vsPeer[shape == "array" ? 0 : shape == "object" ? 1 : 2])});
    }
    group.PrintControls(table.copied);
}

// Growth: ours against its floors at 10^6 elements over the same at the base
// size; ours may grow no faster than its floors. PushJsonToScript on the
// array has goals of its own at each size (PrintPushOnArrays).
void PrintConversionsAtScale(const std::vector<Run>& runs, const ConversionTable (&tables)[2]) {
    Group group(runs, "tojson");
    group.PrintHeader("Conversions at 10^6 elements, and their growth from the base size",
                      {"conversion", "shape", "ours", "floors (walk + build)", "ours / floors",
                       "growth: ours / floors"});
    for (const ConversionTable& table : tables)
        for (const std::string shape : {"array", "object", "tree"}) {
            const std::string large = shape + "-1M";
            const Figure ours = ConversionTime(table.group, large, "ours");
            const Figure atScale = ours / ConversionFloor(table.group, large);
            const Figure atBase = ConversionTime(table.group, shape, "ours") / ConversionFloor(table.group, shape);
            const bool judged = !(std::string(table.group) == "tolua" && shape == "array");
            PrintRow({table.name, large, group.Time(ours), group.Time(ConversionFloor(table.group, large)),
                      group.Ratio(atScale),
                      judged ? group.Verdict(std::string(table.name) + ", growth to " + large + " / the floors'",
                                             atScale / atBase,
                                             ConversionControl(table, large) / ConversionControl(table, shape), 1.1)
                             : group.Ratio(atScale / atBase)});
        }
    group.PrintControls("each conversion's copied floor, its growth");
}

// PushJsonToScript on arrays of 10^3 to 10^6 numbers, against the one-pass
// floor and against walk + build at each size.
void PrintPushOnArrays(const std::vector<Run>& runs) {
    Group group(runs, "tolua");
    group.PrintHeader("PushJsonToScript on arrays, 10^3 to 10^6 numbers",
                      {"elements", "ours", "floor: one pass", "floors: walk + build", "ours / one pass",
                       "ours / walk + build"});
    const struct {
        const char* shape;
        const char* elements;
    } sizes[] = {{"array-1k", "10^3"}, {"array-10k", "10^4"}, {"array", "10^5"}, {"array-1M", "10^6"}};
    for (const auto& size : sizes) {
        const auto time = [&size](const char* contender) { return ConversionTime("tolua", size.shape, contender); };
        const Figure control = time("control") / time("floor-onepass");
        const std::string what = std::string("PushJsonToScript, array of ") + size.elements;
        PrintRow({size.elements, group.Time(time("ours")), group.Time(time("floor-onepass")),
                  group.Time(ConversionFloor("tolua", size.shape)),
                  group.Verdict(what + ", / one pass", time("ours") / time("floor-onepass"), control, 1.05),
                  group.Verdict(what + ", / walk + build", time("ours") / ConversionFloor("tolua", size.shape),
                                control, 1.1)});
    }
    group.PrintControls("floor: one pass");
}

Figure ManagerTime(int plugins, const char* contender) {
    return TimeOf("manager/" + std::to_string(plugins) + "/" + contender);
}

// What each further plug-in costs from `from` to `to` plug-ins.
Figure PerPlugin(const char* contender, int from, int to) {
    return (ManagerTime(to, contender) - ManagerTime(from, contender)) / (to - from);
}

void PrintScriptCalls(const std::vector<Run>& runs) {
    Group group(runs, "call");
    group.PrintHeader("CallScriptFunction and the manager's construction (fresh Lua states, on the call's heap)",
                      {"case", "ours", "floor: Lua's own work", "floor: data model", "ours / Lua",
                       "ours / data model"});
    const auto call = [](const char* contender) { return TimeOf(std::string("call/100-lines/") + contender); };
    PrintRow({"call, 100-line script (data model: + the result read into its Json::Value)",
              group.Time(call("ours")), group.Time(call("floor")), group.Time(call("floor-json")),
              group.Ratio(call("ours") / call("floor")),
              group.Verdict("CallScriptFunction / Lua + the result's Json::Value, same heap",
                            call("ours") / call("floor-json"), call("control") / call("floor-json"), 1.05)});
    for (const int plugins : {10, 50, 100, 1000, 10000}) {
        const auto time = [plugins](const char* contender) { return ManagerTime(plugins, contender); };
        const Figure vsModel = time("ours") / time("floor-model");
        const Figure control = time("control") / time("floor-model");
        const std::string what = "manager, " + std::to_string(plugins) + " plug-ins, / data model";
        std::string verdict = group.Ratio(vsModel);
        if (plugins == 50) verdict = group.Verdict(what, vsModel, control, 1.1);
        if (plugins >= 100) verdict = group.Verdict(what, vsModel, control, 1.0);
        PrintRow({"manager, " + std::to_string(plugins) + " plug-ins (" + std::to_string(plugins / 5) + " custom)",
                  group.Time(time("ours")), group.Time(time("floor")), group.Time(time("floor-model")),
                  group.Ratio(time("ours") / time("floor")), verdict});
    }
    group.PrintControls("floor: data model");
    // What the call's heap gains over malloc, on Lua's own work alone.
    group.PrintHeader("The call's heap against malloc: Lua's own work for the 100-line script",
                      {"Lua on malloc", "Lua on the call's heap", "malloc / heap"});
    PrintRow({group.Time(call("floor-malloc")), group.Time(call("floor")),
              group.Ratio(call("floor-malloc") / call("floor"))});
    // Each decade's cost per further plug-in, ours over the data-model floor's.
    group.PrintHeader("Manager construction, cost of each further plug-in",
                      {"contender", "10 to 100", "100 to 1,000", "1,000 to 10,000"});
    for (const char* contender : {"ours", "floor", "floor-model", "control"})
        PrintRow({contender, group.Time(PerPlugin(contender, 10, 100)), group.Time(PerPlugin(contender, 100, 1000)),
                  group.Time(PerPlugin(contender, 1000, 10000))});
    const auto overModel = [](const char* contender, int from, int to) {
        return PerPlugin(contender, from, to) / PerPlugin("floor-model", from, to);
    };
    PrintRow({"ours / floor-model", group.Ratio(overModel("ours", 10, 100)),
              group.Verdict("manager, each further plug-in 100 to 1,000, / data model", overModel("ours", 100, 1000),
                            overModel("control", 100, 1000), 1.0, 1.05),
              group.Verdict("manager, each further plug-in 1,000 to 10,000, / data model",
                            overModel("ours", 1000, 10000), overModel("control", 1000, 10000), 1.0, 1.05)});
    group.PrintControls("floor: data model, its cost per plug-in");
}

void PrintUIData(const std::vector<Run>& runs) {
    Group group(runs, "uidata");
    group.PrintHeader("CUIData against the same data model in a library of its own, and a plain std::map",
                      {"operation", "ours", "floor: shared map, across a library", "std::map in the bench",
                       "ours / shared map", "ours / std::map"});
    for (const char* operation : {"SetData", "GetDataString", "GetDataShared"}) {
        const auto time = [operation](const char* contender) {
            return TimeOf(std::string("uidata/") + operation + "/" + contender);
        };
        PrintRow({operation, group.Time(time("ours")), group.Time(time("floor-shared")), group.Time(time("floor-map")),
                  group.Verdict(std::string("CUIData ") + operation + " / shared map",
                                time("ours") / time("floor-shared"), time("control") / time("floor-shared"), 1.1),
                  group.Ratio(time("ours") / time("floor-map"))});
    }
    group.PrintControls("floor: shared map");
}


// When and where: the first run's date, the machine's core count, the cores
// the runs were pinned to (scripts/bench.sh passes them as the context
// "cores") and the load averages the runs started with.
void PrintSetting(const std::vector<Run>& runs) {
    const Json::Value& first = runs.front().Context();
    double lowest = 1e9;
    double highest = 0;
    for (const Run& run : runs) {
        const double load = run.Context()["load_avg"][0].asDouble();
        lowest = std::min(lowest, load);
        highest = std::max(highest, load);
    }
    const std::string pinned = first.isMember("cores") ? ", on cores " + first["cores"].asString() : "";
    std::printf("Measured %s on a machine of %d cores%s (load average %.1f to %.1f at the start of the runs); %s.\n",
                first["date"].asString().substr(0, 10).c_str(), first["num_cpus"].asInt(), pinned.c_str(), lowest,
                highest, Counted(runs.size(), "run").c_str());
}

// Every goal of the tables above, in their order, under the setting.
void PrintGoals(const std::vector<Run>& runs) {
    std::printf("\n**Goals** (band: the worst ratio of the goal's A/A control in any run)\n\n");
    PrintSetting(runs);
    std::printf("\n");
    PrintRow({"goal", "median (range)", "goal", "band", "verdict"});
    PrintRow(std::vector<std::string>(5, "---"));
    std::map<std::string, int> verdicts;
    for (const GoalRow& goal : Goals()) {
        PrintRow({goal.what, goal.figure, goal.goal, goal.band, goal.verdict});
        ++verdicts[goal.verdict];
    }
    std::printf("\n%s:", Counted(Goals().size(), "goal").c_str());
    const char* separator = " ";
    for (const char* verdict : {"ok", "MISSED", "too noisy to judge"}) {
        std::printf("%s%d %s", separator, verdicts[verdict], verdict);
        separator = ", ";
    }
    std::printf(".\n");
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
        PrintSetting(runs);
        PrintRouting(runs);
        PrintRoutingAtScale(runs);
        const ConversionTable conversions[] = {
            {"tojson", "ScriptValueToJson", "ScriptValueToJson (Lua table to Json::Value)", "lua_next walk",
             "build Json::Value", "cjson.encode + parse", "floor: build Json::Value", "floor-build", 1.25,
             {0.35, 0.5, 0.5}},
            {"tolua", "PushJsonToScript", "PushJsonToScript (Json::Value to Lua table)", "walk Json::Value",
             "build Lua tables", "cjson.decode", "floor: one pass", "floor-onepass", 1.1, {0.55, 0.65, 0.6}},
        };
        for (const ConversionTable& table : conversions) PrintConversion(runs, table);
        PrintConversionsAtScale(runs, conversions);
        PrintPushOnArrays(runs);
        PrintScriptCalls(runs);
        PrintUIData(runs);
        PrintGoals(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
