// uidata_bench_table RESULTS.json: prints, from the JSON that uidata_bench
// writes (--benchmark_out), the median CPU time of every contender and the
// ratios against the goals, as Markdown tables.
//
// Benchmarks are named "group/case/contender"; the median is taken over the
// repetitions of each name. A ratio within its goal reads "ok", one beyond it
// "MISSED".

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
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

class Results {
public:
    explicit Results(const std::string& path) {
        std::ifstream file(path);
        Json::CharReaderBuilder reader;
        reader["allowSpecialFloats"] = true;  // the cv of an all-zero counter is NaN
        Json::Value root;
        std::string errors;
        if (!file || !Json::parseFromStream(reader, file, &root, &errors))
            throw std::runtime_error("cannot read " + path + " " + errors);
        for (const Json::Value& run : root["benchmarks"]) {
            if (run["run_type"].asString() != "iteration" || run.isMember("error_occurred")) continue;
            Figures& figures = m_runs[run["run_name"].asString()];
            figures.cpuNanoseconds.push_back(run["cpu_time"].asDouble() * NanosecondsPer(run["time_unit"].asString()));
            if (run.isMember("allocs_per_request"))
                figures.allocationsPerRequest.push_back(run["allocs_per_request"].asDouble());
        }
    }

    // The median CPU time of `name`, in nanoseconds.
    double Time(const std::string& name) const { return Median(Find(name).cpuNanoseconds); }
    double Allocations(const std::string& name) const { return Median(Find(name).allocationsPerRequest); }

private:
    const Figures& Find(const std::string& name) const {
        const auto found = m_runs.find(name);
        if (found == m_runs.end()) throw std::runtime_error("no result for " + name);
        return found->second;
    }

    std::map<std::string, Figures> m_runs;
};

std::string FormatTime(double nanoseconds) {
    char text[32];
    if (nanoseconds < 1e3) std::snprintf(text, sizeof text, "%.1f ns", nanoseconds);
    else if (nanoseconds < 1e6) std::snprintf(text, sizeof text, "%.1f µs", nanoseconds / 1e3);
    else std::snprintf(text, sizeof text, "%.2f ms", nanoseconds / 1e6);
    return text;
}

std::string FormatNumber(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "0.42 (≤ 0.6 ok)": a ratio and its verdict against `goal`.
std::string Verdict(double ratio, double goal) {
    return FormatNumber("%.2f", ratio) + " (≤ " + FormatNumber("%g", goal) + (ratio <= goal ? " ok)" : " MISSED)");
}

std::string Ratio(double ratio) { return FormatNumber("%.2f", ratio); }

void PrintRow(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const std::string& cell : cells) line += " " + cell + " |";
    std::printf("%s\n", line.c_str());
}

void PrintHeader(const std::string& title, const std::vector<std::string>& columns) {
    std::printf("\n%s\n\n", title.c_str());
    PrintRow(columns);
    PrintRow(std::vector<std::string>(columns.size(), "---"));
}

void PrintRouting(const Results& results) {
    const auto time = [&results](int handlers, const char* contender) {
        return results.Time("route/" + std::to_string(handlers) + "/" + contender);
    };
    PrintHeader("Routing a request by method to N handlers (registry of 20 names; time per request)",
                {"N", "ours", "floor: pointer loop", "floor: data model", "peer: signals2", "ours / data model",
                 "ours / signals2", "allocations per request"});
    for (const int handlers : {1, 8, 64}) {
        const double ours = time(handlers, "ours");
        PrintRow({std::to_string(handlers), FormatTime(ours), FormatTime(time(handlers, "floor-loop")),
                  FormatTime(time(handlers, "floor-model")), FormatTime(time(handlers, "peer-signals2")),
                  Ratio(ours / time(handlers, "floor-model")), Ratio(ours / time(handlers, "peer-signals2")),
                  FormatNumber("%.2f", results.Allocations("route/" + std::to_string(handlers) + "/ours"))});
    }
    // Per delivery: what one more handler on the route costs, from 1 to 64.
    const auto perDelivery = [&time](const char* contender) {
        return (time(64, contender) - time(1, contender)) / 63;
    };
    const double allocations =
        (results.Allocations("route/64/ours") - results.Allocations("route/1/ours")) / 63;
    PrintHeader("Per delivery (the cost of each further handler, from N = 1 to 64)",
                {"ours", "floor: pointer loop", "floor: data model", "peer: signals2", "ours / data model",
                 "ours / signals2", "allocations per delivery"});
    PrintRow({FormatTime(perDelivery("ours")), FormatTime(perDelivery("floor-loop")),
              FormatTime(perDelivery("floor-model")), FormatTime(perDelivery("peer-signals2")),
              Verdict(perDelivery("ours") / perDelivery("floor-model"), 1.15),
              Ratio(perDelivery("ours") / perDelivery("peer-signals2")),
              FormatNumber("%.2f", allocations) + (allocations <= 0 ? " (= 0 ok)" : " (= 0 MISSED)")});
}

struct ShapeGoals {
    const char* shape;
    double vsPeer;
    double vsFloor;  // PushJsonToScript only
};

void PrintToJson(const Results& results) {
    PrintHeader("ScriptValueToJson (Lua table to Json::Value)",
                {"shape", "ours", "floor: lua_next walk", "floor: build Json::Value", "peer: cjson.encode + parse",
                 "ours / both floors", "ours / peer"});
    const ShapeGoals goals[] = {{"array", 0.35, 0}, {"object", 0.9, 0}, {"tree", 0.65, 0}};
    for (const ShapeGoals& goal : goals) {
        const std::string prefix = std::string("tojson/") + goal.shape + "/";
        const double ours = results.Time(prefix + "ours");
        const double walk = results.Time(prefix + "floor-traverse");
        const double build = results.Time(prefix + "floor-build");
        const double peer = results.Time(prefix + "peer-cjson");
        PrintRow({goal.shape, FormatTime(ours), FormatTime(walk), FormatTime(build), FormatTime(peer),
                  Verdict(ours / (walk + build), 1.3), Verdict(ours / peer, goal.vsPeer)});
    }
}

void PrintToLua(const Results& results) {
    PrintHeader("PushJsonToScript (Json::Value to Lua table)",
                {"shape", "ours", "floor: build Lua tables", "peer: cjson.decode", "ours / peer", "ours / floor"});
    const ShapeGoals goals[] = {{"array", 0.6, 3.5}, {"object", 0.85, 1.3}, {"tree", 0.6, 1.8}};
    for (const ShapeGoals& goal : goals) {
        const std::string prefix = std::string("tolua/") + goal.shape + "/";
        const double ours = results.Time(prefix + "ours");
        const double floor = results.Time(prefix + "floor");
        const double peer = results.Time(prefix + "peer-cjson");
        PrintRow({goal.shape, FormatTime(ours), FormatTime(floor), FormatTime(peer), Verdict(ours / peer, goal.vsPeer),
                  Verdict(ours / floor, goal.vsFloor)});
    }
}

void PrintScriptCalls(const Results& results) {
    PrintHeader("CallScriptFunction and the manager's construction (fresh Lua states)",
                {"case", "ours", "floor: Lua's own work", "ours / floor"});
    const double call = results.Time("call/100-lines/ours");
    const double callFloor = results.Time("call/100-lines/floor");
    PrintRow({"call, 100-line script", FormatTime(call), FormatTime(callFloor), Verdict(call / callFloor, 1.1)});
    for (const int plugins : {10, 50, 100, 1000}) {
        const std::string prefix = "manager/" + std::to_string(plugins) + "/";
        const double ours = results.Time(prefix + "ours");
        const double floor = results.Time(prefix + "floor");
        const std::string label = "manager, " + std::to_string(plugins) + " plug-ins (" +
                                  std::to_string(plugins / 5) + " custom)";
        PrintRow({label, FormatTime(ours), FormatTime(floor),
                  plugins == 50 ? Verdict(ours / floor, 1.1) : Ratio(ours / floor)});
    }
    // Linear growth: each further plug-in costs as much at 1,000 as at 100.
    const auto perPlugin = [&results](const char* contender, int from, int to) {
        return (results.Time("manager/" + std::to_string(to) + "/" + contender) -
                results.Time("manager/" + std::to_string(from) + "/" + contender)) /
               (to - from);
    };
    PrintHeader("Manager construction, cost of each further plug-in",
                {"contender", "10 to 100", "100 to 1,000", "growth (linear: ≤ 1.25)"});
    for (const char* contender : {"ours", "floor"}) {
        const double low = perPlugin(contender, 10, 100);
        const double high = perPlugin(contender, 100, 1000);
        PrintRow({contender, FormatTime(low), FormatTime(high), Verdict(high / low, 1.25)});
    }
}

void PrintUIData(const Results& results) {
    PrintHeader("CUIData against a plain std::map", {"operation", "ours", "std::map", "ours / std::map"});
    for (const char* operation : {"SetData", "GetDataString", "GetDataShared"}) {
        const std::string prefix = std::string("uidata/") + operation + "/";
        const double ours = results.Time(prefix + "ours");
        const double map = results.Time(prefix + "floor-map");
        PrintRow({operation, FormatTime(ours), FormatTime(map), Verdict(ours / map, 1.2)});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESULTS.json\n", argv[0]);
        return 2;
    }
    try {
        const Results results(argv[1]);
        PrintRouting(results);
        PrintToJson(results);
        PrintToLua(results);
        PrintScriptCalls(results);
        PrintUIData(results);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
