// The bench's benchmark runner for the Windows builds (benchmark/benchmark.h).
//
// It reads the flags that scripts/bench.sh passes, with Google Benchmark's
// names and meanings:
//   --benchmark_filter=REGEX       benchmarks whose name matches (POSIX
//                                  extended syntax; a leading '-' negates)
//   --benchmark_repetitions=N      runs of each benchmark (1)
//   --benchmark_min_time=SECONDS   CPU time the first run grows to (0.5; "0.2s" too)
//   --benchmark_enable_random_interleaving=true
//                                  every repetition of every benchmark in one
//                                  shuffled order, so that a drift of the
//                                  machine spreads over all of them
//   --benchmark_display_aggregates_only=true
//                                  the console shows the aggregates only
//   --benchmark_context=KEY=VALUE  a pair for the results' context (repeatable)
//   --benchmark_out=FILE, --benchmark_out_format=json
//                                  the results in Google Benchmark's JSON layout
//
// Iterations: the first repetition starts at one iteration and grows the
// count (1.4 times what the last run's time predicts for the minimum time, at
// most ten times, at least one more) until a run takes the minimum time of
// CPU, or five times that on the clock; the later repetitions run that count.
//
// Times: the process's CPU time, as Google Benchmark measures it. Windows
// gives it through GetProcessTimes; under Wine that call asks the Wine server
// (about 50 us) for a figure that moves in steps of 10 ms, too coarse for a
// run of 0.2 s, so there the runner asks the Linux kernel beneath for the
// process's CPU clock, to the nanosecond. The wall clock is the performance
// counter.

#include <benchmark/benchmark.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

namespace benchmark {

namespace {

// ---- clocks

// Whether the process runs under Wine, whose ntdll says so by an export of its own.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The process's CPU time from the Linux kernel's clock_gettime
// (CLOCK_PROCESS_CPUTIME_ID), through the 32-bit system call gate; negative
// when the kernel refuses.
double LinuxProcessCpuSeconds() {
#if defined(__i386__)
    struct {
        std::int32_t seconds;
        std::int32_t nanoseconds;
    } time = {0, 0};
    constexpr int kClockGettime = 265;  // i386 system call number
    constexpr int kProcessCpuClock = 2;  // CLOCK_PROCESS_CPUTIME_ID
    int result = kClockGettime;
    asm volatile("int $0x80" : "+a"(result) : "b"(kProcessCpuClock), "c"(&time) : "memory");
    if (result != 0) return -1.0;
    return time.seconds + time.nanoseconds * 1e-9;
#else
    return -1.0;
#endif
}

double WindowsProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns ticks
}

double ProcessCpuSeconds() {
    static const bool linuxClock = UnderWine() && LinuxProcessCpuSeconds() >= 0.0;
    return linuxClock ? LinuxProcessCpuSeconds() : WindowsProcessCpuSeconds();
}

double RealSeconds() {
    static const double frequency = [] {
        LARGE_INTEGER counts;
        QueryPerformanceFrequency(&counts);
        return static_cast<double>(counts.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

// ---- flags

struct Options {
    std::string filter = ".";
    int repetitions = 1;
    double minTime = 0.5;
    bool interleave = false;
    bool aggregatesOnly = false;
    std::vector<std::pair<std::string, std::string>> context;
    std::string out;
    std::string outFormat = "json";
};

Options& Flags() {
    static Options options;
    return options;
}

// The value of `argument` when it is --benchmark_NAME=VALUE.
bool FlagValue(const char* argument, const char* name, std::string& value) {
    const std::string prefix = std::string("--benchmark_") + name + "=";
    if (std::strncmp(argument, prefix.c_str(), prefix.size()) != 0) return false;
    value = argument + prefix.size();
    return true;
}

bool ReadBool(const std::string& text) { return text == "true" || text == "1" || text == "yes" || text.empty(); }

// Takes one argument if it is a flag of the runner; false for any other.
bool TakeFlag(const char* argument) {
    Options& options = Flags();
    std::string value;
    if (FlagValue(argument, "filter", value)) options.filter = value;
    else if (FlagValue(argument, "repetitions", value)) options.repetitions = std::max(1, std::atoi(value.c_str()));
    else if (FlagValue(argument, "min_time", value)) options.minTime = std::strtod(value.c_str(), nullptr);  // 0.2s too
    else if (FlagValue(argument, "enable_random_interleaving", value)) options.interleave = ReadBool(value);
    else if (FlagValue(argument, "display_aggregates_only", value)) options.aggregatesOnly = ReadBool(value);
    else if (FlagValue(argument, "out", value)) options.out = value;
    else if (FlagValue(argument, "out_format", value)) options.outFormat = value;
    else if (FlagValue(argument, "context", value)) {
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos) return false;
        options.context.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else {
        return false;
    }
    return true;
}

// ---- the registry and the results

std::vector<std::unique_ptr<internal::Benchmark>>& Registry() {
    static std::vector<std::unique_ptr<internal::Benchmark>> benchmarks;
    return benchmarks;
}

struct RunResult {
    int repetition = 0;
    IterationCount iterations = 0;
    double realSeconds = 0.0;
    double cpuSeconds = 0.0;
    std::map<std::string, double> counters;
    bool error = false;
    std::string errorMessage;
};

struct Planned {
    explicit Planned(const internal::Benchmark* benchmark) : benchmark(benchmark) {}

    const internal::Benchmark* benchmark;
    IterationCount iterations = 0;  // found by the first repetition
    std::vector<RunResult> runs;
    bool failed = false;
};

constexpr IterationCount kMaxIterations = 1000000000;

RunResult RunOnce(const internal::Benchmark& benchmark, IterationCount iterations) {
    State state(iterations);
    benchmark.Run(state);
    RunResult result;
    result.iterations = state.iterations();
    result.realSeconds = state.RealSeconds();
    result.cpuSeconds = state.CpuSeconds();
    result.error = state.ErrorOccurred();
    result.errorMessage = state.ErrorMessage();
    for (const auto& counter : state.counters) {
        double value = counter.second.value;
        if ((counter.second.flags & Counter::kAvgIterations) != 0 && result.iterations > 0)
            value /= static_cast<double>(result.iterations);
        if ((counter.second.flags & Counter::kIsRate) != 0 && result.cpuSeconds > 0.0) value /= result.cpuSeconds;
        result.counters[counter.first] = value;
    }
    return result;
}

// The first repetition: runs with more iterations each time until one is long enough.
RunResult FindIterations(Planned& planned, double minTime) {
    IterationCount iterations = 1;
    for (;;) {
        RunResult result = RunOnce(*planned.benchmark, iterations);
        const bool enough = result.cpuSeconds >= minTime || result.realSeconds >= 5.0 * minTime;
        if (result.error || enough || iterations >= kMaxIterations) {
            planned.iterations = iterations;
            return result;
        }
        const bool significant = result.cpuSeconds / minTime > 0.1;
        const double multiplier = significant ? minTime * 1.4 / std::max(result.cpuSeconds, 1e-9) : 10.0;
        const double count = static_cast<double>(iterations);
        const double next = std::max(multiplier * count, count + 1.0);
        iterations = static_cast<IterationCount>(std::min(next, static_cast<double>(kMaxIterations)));
    }
}

void RunRepetition(Planned& planned, int repetition, double minTime) {
    if (planned.failed) return;
    RunResult result = planned.iterations == 0 ? FindIterations(planned, minTime)
                                               : RunOnce(*planned.benchmark, planned.iterations);
    result.repetition = repetition;
    planned.failed = result.error;
    planned.runs.push_back(std::move(result));
}

// ---- output

double UnitsPerSecond(TimeUnit unit) {
    switch (unit) {
    case kNanosecond: return 1e9;
    case kMicrosecond: return 1e6;
    case kMillisecond: return 1e3;
    case kSecond: return 1.0;
    }
    return 1e9;
}

const char* UnitName(TimeUnit unit) {
    switch (unit) {
    case kNanosecond: return "ns";
    case kMicrosecond: return "us";
    case kMillisecond: return "ms";
    case kSecond: return "s";
    }
    return "ns";
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// One entry of "benchmarks": an iteration's figures or an aggregate's.
struct Entry {
    std::string name;
    std::string runName;
    std::string runType;  // "iteration" or "aggregate"
    std::string aggregate;  // mean, median, stddev
    int repetitions = 0;
    int repetition = 0;
    IterationCount iterations = 0;
    double realTime = 0.0;  // per iteration, in the unit
    double cpuTime = 0.0;
    TimeUnit unit = kNanosecond;
    std::map<std::string, double> counters;
    bool error = false;
    std::string errorMessage;
};

Entry IterationEntry(const Planned& planned, const RunResult& run, int repetitions) {
    Entry entry;
    entry.name = entry.runName = planned.benchmark->Name();
    entry.runType = "iteration";
    entry.repetitions = repetitions;
    entry.repetition = run.repetition;
    entry.iterations = run.iterations;
    entry.unit = planned.benchmark->TimeUnitOf();
    const double perIteration =
        UnitsPerSecond(entry.unit) / static_cast<double>(std::max<IterationCount>(run.iterations, 1));
    entry.realTime = run.realSeconds * perIteration;
    entry.cpuTime = run.cpuSeconds * perIteration;
    entry.counters = run.counters;
    entry.error = run.error;
    entry.errorMessage = run.errorMessage;
    return entry;
}

double Median(const std::vector<double>& figures) {
    std::vector<double> values = figures;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double Mean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double StandardDeviation(const std::vector<double>& values) {
    if (values.size() < 2) return 0.0;
    const double mean = Mean(values);
    double squares = 0.0;
    for (const double value : values) squares += (value - mean) * (value - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

// The mean, median and standard deviation of a benchmark's repetitions.
std::vector<Entry> AggregateEntries(const std::vector<Entry>& iterations) {
    const struct {
        const char* name;
        double (*of)(const std::vector<double>&);
    } statistics[] = {{"mean", &Mean}, {"median", &Median}, {"stddev", &StandardDeviation}};
    std::vector<Entry> aggregates;
    for (const auto& statistic : statistics) {
        Entry entry = iterations.front();
        entry.name = entry.runName + "_" + statistic.name;
        entry.runType = "aggregate";
        entry.aggregate = statistic.name;
        const auto over = [&iterations, &statistic](auto figure) {
            std::vector<double> values;
            for (const Entry& run : iterations) values.push_back(figure(run));
            return statistic.of(values);
        };
        entry.iterations = iterations.size();
        entry.realTime = over([](const Entry& run) { return run.realTime; });
        entry.cpuTime = over([](const Entry& run) { return run.cpuTime; });
        for (auto& counter : entry.counters)
            counter.second = over([&counter](const Entry& run) { return run.counters.at(counter.first); });
        aggregates.push_back(std::move(entry));
    }
    return aggregates;
}

std::vector<Entry> Entries(const std::vector<Planned>& plan, int repetitions) {
    std::vector<Entry> entries;
    for (const Planned& planned : plan) {
        std::vector<Entry> iterations;
        for (const RunResult& run : planned.runs) iterations.push_back(IterationEntry(planned, run, repetitions));
        entries.insert(entries.end(), iterations.begin(), iterations.end());
        if (repetitions > 1 && !planned.failed && !iterations.empty()) {
            const std::vector<Entry> aggregates = AggregateEntries(iterations);
            entries.insert(entries.end(), aggregates.begin(), aggregates.end());
        }
    }
    return entries;
}

void PrintToConsole(const std::vector<Entry>& entries) {
    std::printf("%-60s %15s %15s %12s\n", "Benchmark", "Time", "CPU", "Iterations");
    for (const Entry& entry : entries) {
        if (Flags().aggregatesOnly && Flags().repetitions > 1 && entry.runType != "aggregate" && !entry.error) continue;
        if (entry.error) {
            std::printf("%-60s ERROR OCCURRED: '%s'\n", entry.name.c_str(), entry.errorMessage.c_str());
            continue;
        }
        std::printf("%-60s %12.1f %-2s %12.1f %-2s %12lld", entry.name.c_str(), entry.realTime, UnitName(entry.unit),
                    entry.cpuTime, UnitName(entry.unit), static_cast<long long>(entry.iterations));
        for (const auto& counter : entry.counters) std::printf(" %s=%g", counter.first.c_str(), counter.second);
        std::printf("\n");
    }
    std::fflush(stdout);
}

std::string DateNow() {
    const std::time_t now = std::time(nullptr);
    char text[32] = "";
    if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", utc);
    return text;
}

// The system's load average where the system shows one: Windows has none,
// Wine shows Linux's files on its drive Z:.
std::vector<double> LoadAverage() {
    std::ifstream file("Z:\\proc\\loadavg");
    std::vector<double> load;
    double value = 0.0;
    for (int i = 0; i < 3 && file >> value; ++i) load.push_back(value);
    return load;
}

std::string ExecutableName() {
    char path[MAX_PATH + 1] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

void WriteJson(std::ostream& out, const std::vector<Entry>& entries) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    out << "{\n  \"context\": {\n";
    out << "    \"date\": " << JsonString(DateNow()) << ",\n";
    out << "    \"executable\": " << JsonString(ExecutableName()) << ",\n";
    out << "    \"num_cpus\": " << system.dwNumberOfProcessors << ",\n";
    out << "    \"load_avg\": [";
    const std::vector<double> load = LoadAverage();
    for (std::size_t i = 0; i < load.size(); ++i) out << (i > 0 ? "," : "") << JsonNumber(load[i]);
    out << "],\n    \"library_build_type\": \"release\"";
    for (const auto& pair : Flags().context)
        out << ",\n    " << JsonString(pair.first) << ": " << JsonString(pair.second);
    out << "\n  },\n  \"benchmarks\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        out << (i > 0 ? "," : "") << "\n    {\n";
        out << "      \"name\": " << JsonString(entry.name) << ",\n";
        out << "      \"run_name\": " << JsonString(entry.runName) << ",\n";
        out << "      \"run_type\": " << JsonString(entry.runType) << ",\n";
        if (entry.runType == "aggregate") {
            out << "      \"aggregate_name\": " << JsonString(entry.aggregate) << ",\n";
            out << "      \"aggregate_unit\": \"time\",\n";
        }
        out << "      \"repetitions\": " << entry.repetitions << ",\n";
        if (entry.runType == "iteration") out << "      \"repetition_index\": " << entry.repetition << ",\n";
        out << "      \"threads\": 1,\n";
        if (entry.error) {
            out << "      \"error_occurred\": true,\n";
            out << "      \"error_message\": " << JsonString(entry.errorMessage) << ",\n";
        }
        out << "      \"iterations\": " << entry.iterations << ",\n";
        out << "      \"real_time\": " << JsonNumber(entry.realTime) << ",\n";
        out << "      \"cpu_time\": " << JsonNumber(entry.cpuTime) << ",\n";
        out << "      \"time_unit\": " << JsonString(UnitName(entry.unit));
        for (const auto& counter : entry.counters)
            out << ",\n      " << JsonString(counter.first) << ": " << JsonNumber(counter.second);
        out << "\n    }";
    }
    out << "\n  ]\n}\n";
}

bool Selected(const std::string& name) {
    std::string filter = Flags().filter;
    const bool negated = !filter.empty() && filter[0] == '-';
    if (negated) filter.erase(0, 1);
    if (filter.empty() || filter == "all") filter = ".";
    const std::regex pattern(filter, std::regex::extended);
    return std::regex_search(name, pattern) != negated;
}

}  // namespace

// ---- State

State::Iterator State::begin() {
    if (m_error) m_planned = 0;
    else {
        m_running = true;
        m_realStart = benchmark::RealSeconds();
        m_cpuStart = ProcessCpuSeconds();
    }
    return Iterator(this);
}

void State::PauseTiming() {
    if (!m_running) return;
    m_cpuSeconds += ProcessCpuSeconds() - m_cpuStart;
    m_realSeconds += benchmark::RealSeconds() - m_realStart;
    m_running = false;
}

void State::ResumeTiming() {
    if (m_running || m_finished || m_error) return;
    m_running = true;
    m_realStart = benchmark::RealSeconds();
    m_cpuStart = ProcessCpuSeconds();
}

void State::SkipWithError(const char* message) {
    PauseTiming();
    if (!m_error) m_errorMessage = message != nullptr ? message : "";
    m_error = true;
}

void State::FinishLoop() {
    PauseTiming();
    m_finished = true;
}

// ---- the interface

internal::Benchmark* internal::Register(std::string name, std::function<void(State&)> run) {
    Registry().push_back(std::make_unique<Benchmark>(std::move(name), std::move(run)));
    return Registry().back().get();
}

void Initialize(int* argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i)
        if (!TakeFlag(argv[i])) argv[kept++] = argv[i];
    *argc = kept;
    argv[kept] = nullptr;
}

bool ReportUnrecognizedArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        std::fprintf(stderr, "%s: error: unrecognized command-line flag: %s\n", argv[0], argv[i]);
    return argc > 1;
}

std::size_t RunSpecifiedBenchmarks() {
    const Options& options = Flags();
    if (options.outFormat != "json") {
        std::fprintf(stderr, "benchmark: only --benchmark_out_format=json is written, not %s\n",
                     options.outFormat.c_str());
        std::exit(1);
    }
    std::ofstream out;
    if (!options.out.empty()) {
        out.open(options.out, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "benchmark: cannot write %s\n", options.out.c_str());
            std::exit(1);
        }
    }
    std::vector<Planned> plan;
    for (const auto& benchmark : Registry())
        if (Selected(benchmark->Name())) plan.emplace_back(benchmark.get());
    // Every repetition of every benchmark, in order or shuffled.
    std::vector<std::pair<std::size_t, int>> order;
    for (std::size_t i = 0; i < plan.size(); ++i)
        for (int repetition = 0; repetition < options.repetitions; ++repetition) order.emplace_back(i, repetition);
    if (options.interleave) {
        std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(std::time(nullptr)));
        std::shuffle(order.begin(), order.end(), random);
        // Each benchmark's first run in the order finds its iteration count.
        std::vector<int> next(plan.size(), 0);
        for (auto& step : order) step.second = next[step.first]++;
    }
    for (const auto& step : order) RunRepetition(plan[step.first], step.second, options.minTime);
    const std::vector<Entry> entries = Entries(plan, options.repetitions);
    PrintToConsole(entries);
    if (out.is_open()) WriteJson(out, entries);
    return plan.size();
}

void Shutdown() { Registry().clear(); }

}  // namespace benchmark
