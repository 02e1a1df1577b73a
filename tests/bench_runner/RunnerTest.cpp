// The Windows builds' benchmark runner: one run of a few registered
// benchmarks with the flags that scripts/bench.sh passes, and the JSON it
// writes read back as the table tool reads it.

#include <benchmark/benchmark.h>

#include <gtest/gtest.h>
#include <json/reader.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file of this process's own: the test's cases run as processes of their
// own, side by side, in the same folder.
const std::string kResults =
    "bench_runner_results_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".json";
// Has to match the --benchmark_min_time flag in SetUpTestSuite, which spells the same number as
// text.
constexpr double kMinTime = 0.01;

// A little work per iteration that the compiler cannot drop.
void Work(int steps) {
    // Unsigned, so that the sum wraps round with a defined result; handing it to DoNotOptimize in
    // each step keeps the loop from being folded into one value.
    unsigned sum = 0;
    for (int i = 0; i < steps; ++i) {
        sum += static_cast<unsigned>(i) * 2654435761u;
        benchmark::DoNotOptimize(sum);
    }
}

void Counted(benchmark::State& state, int steps) {
    for (auto _ : state) Work(steps);
    // The total is divided by the iterations again when reported: 20000 steps in 50 iterations
    // give 1000000, reported as 20000. The tests can therefore expect kCountedSteps whatever count
    // the runner settles on.
    state.counters["work_per_iteration"] =
        benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kAvgIterations);
}

// Half of each iteration untimed: five times check/counted's work timed, as much again not.
constexpr int kCountedSteps = 20000;
constexpr int kPausedSteps = 5 * kCountedSteps;
void Paused(benchmark::State& state) {
    for (auto _ : state) {
        Work(kPausedSteps);
        state.PauseTiming();
        Work(kPausedSteps);
        state.ResumeTiming();
    }
}

void FailsFirst(benchmark::State& state) {
    // The error is set before the loop starts, so the loop body does not run, and
    // ReportsAFailedRunWithItsMessage expects 0 iterations.
    state.SkipWithError("the input is wrong");
    for (auto _ : state) Work(1000);
}

// Registered under a name outside ^check/, so that the filter has something to leave out.
void NeverSelected(benchmark::State& state) {
    for (auto _ : state) Work(1);
}

// Runs the benchmarks once for the whole suite and reads the results.
class BenchRunner : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test. The flags must be parsed before
    // the run, and the benchmarks registered before it; the tests then only read the static
    // members filled here.
    static void SetUpTestSuite() {
        std::vector<std::string> arguments = {"bench_runner_test",
                                              "--benchmark_repetitions=3",
                                              "--benchmark_min_time=0.01",
                                              "--benchmark_enable_random_interleaving=true",
                                              "--benchmark_display_aggregates_only=true",
                                              "--benchmark_context=target=Windows x86, under test",
                                              "--benchmark_context=cores=9-11",
                                              "--benchmark_filter=^check/",
                                              "--benchmark_out=" + kResults,
                                              "--benchmark_out_format=json",
                                              "--left-over"};
        // The pointers refer into `arguments`, which has to stay alive and unchanged while argv is
        // used. The null at the end matches what main receives.
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        int argc = static_cast<int>(arguments.size());
        benchmark::Initialize(&argc, argv.data());
        // Initialize takes out the flags it knows, moves the rest forward and lowers argc. Of the
        // 11 entries the program name and --left-over remain, so argc is 2 and this copies one
        // string.
        s_left = std::vector<std::string>(argv.begin() + 1, argv.begin() + argc);
        s_reported = benchmark::ReportUnrecognizedArguments(argc, argv.data());

        // The only benchmark with a unit of its own; the others report in nanoseconds, which
        // LeavesOutWhatRunsWhilePaused has to allow for.
        benchmark::RegisterBenchmark("check/counted", &Counted, kCountedSteps)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("check/paused", &Paused);
        benchmark::RegisterBenchmark("check/fails", &FailsFirst);
        benchmark::RegisterBenchmark("other/never", &NeverSelected);
        s_ran = benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        std::ifstream file(kResults, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        std::string errors;
        const std::string json = text.str();
        // A missing or malformed results file makes this false, and the tests that read s_root
        // assert it first.
        s_parsed = Json::CharReaderBuilder().newCharReader()->parse(json.data(), json.data() + json.size(), &s_root,
                                                                     &errors);
        std::remove(kResults.c_str());
    }

    // The entries named `name`, of the run type `type`.
    static std::vector<Json::Value> EntriesOf(const std::string& name, const std::string& type = "iteration") {
        // Repetitions and aggregates carry the same run_name, as only `name` gets a suffix such as
        // _median; the run type tells them apart.
        std::vector<Json::Value> found;
        for (const Json::Value& entry : s_root["benchmarks"])
            if (entry["run_name"].asString() == name && entry["run_type"].asString() == type) found.push_back(entry);
        return found;
    }

    static double MedianCpuTime(const std::string& name) {
        for (const Json::Value& entry : EntriesOf(name, "aggregate"))
            if (entry["aggregate_name"].asString() == "median") return entry["cpu_time"].asDouble();
        // With no median the result is 0, which cannot slip through LeavesOutWhatRunsWhilePaused:
        // a missing paused time fails the lower bound, a missing counted time the upper one.
        return 0.0;
    }

    // Static because GoogleTest makes a new fixture object for each test, while the benchmarks run
    // once for them all.
    static Json::Value s_root;
    static bool s_parsed;
    static std::size_t s_ran;
    static bool s_reported;
    static std::vector<std::string> s_left;
};

Json::Value BenchRunner::s_root;
bool BenchRunner::s_parsed = false;
std::size_t BenchRunner::s_ran = 0;
bool BenchRunner::s_reported = false;
std::vector<std::string> BenchRunner::s_left;

TEST_F(BenchRunner, TakesItsFlagsAndLeavesTheRest) {
    EXPECT_EQ(s_left, std::vector<std::string>{"--left-over"});
    EXPECT_TRUE(s_reported);
}

TEST_F(BenchRunner, WritesTheContextWithEveryPair) {
    ASSERT_TRUE(s_parsed);
    const Json::Value& context = s_root["context"];
    // The comma belongs to the value and must not start another pair. The second pair comes from a
    // second use of the same flag, which must add to the first and not replace it.
    EXPECT_EQ(context["target"].asString(), "Windows x86, under test");
    EXPECT_EQ(context["cores"].asString(), "9-11");
    EXPECT_GE(context["num_cpus"].asInt(), 1);
    // Only the type is checked, so an empty array passes.
    EXPECT_TRUE(context["load_avg"].isArray());
    // The length is that of a date of 10 characters, the T, a time of 8 and an offset of 6.
    EXPECT_EQ(context["date"].asString().size(), 25u) << context["date"].asString();  // 2027-01-03T16:25:09+00:00
    const std::string executable = context["executable"].asString();
    EXPECT_NE(executable.find("bench_runner_test"), std::string::npos) << executable;
}

TEST_F(BenchRunner, RunsWhatTheFilterSelects) {
    ASSERT_TRUE(s_parsed);
    // Counts benchmarks, not repetitions, and includes the one that fails.
    EXPECT_EQ(s_ran, 3u);
    EXPECT_TRUE(EntriesOf("other/never").empty());
}

// Every repetition is one entry; the first one's count of iterations, grown
// until a run took the minimum time, serves them all.
TEST_F(BenchRunner, RepeatsWithTheIterationsThatReachTheMinimumTime) {
    ASSERT_TRUE(s_parsed);
    for (const char* name : {"check/counted", "check/paused"}) {
        SCOPED_TRACE(name);
        const std::vector<Json::Value> runs = EntriesOf(name);
        ASSERT_EQ(runs.size(), 3u);
        std::vector<int> repetitions;
        for (const Json::Value& run : runs) {
            EXPECT_EQ(run["name"].asString(), name);
            EXPECT_EQ(run["repetitions"].asInt(), 3);
            EXPECT_EQ(run["iterations"].asInt64(), runs[0]["iterations"].asInt64());
            EXPECT_GT(run["cpu_time"].asDouble(), 0.0);
            EXPECT_GT(run["real_time"].asDouble(), 0.0);
            EXPECT_FALSE(run.isMember("error_occurred"));
            repetitions.push_back(run["repetition_index"].asInt());
        }
        // Random interleaving may write the repetitions in any order, so the indexes are sorted
        // before they are compared.
        std::sort(repetitions.begin(), repetitions.end());
        EXPECT_EQ(repetitions, (std::vector<int>{0, 1, 2}));
        const Json::Value& first = runs[0];
        // Times are per iteration in the entry's unit, so the whole run is time times iterations:
        // 20 us over 600 iterations is 12000 us, or 0.012 s. The check below asks for at least
        // 0.009 s, nine tenths of the minimum.
        const double perSecond = first["time_unit"].asString() == "us" ? 1e6 : 1e9;
        const double seconds = first["cpu_time"].asDouble() * first["iterations"].asDouble() / perSecond;
        EXPECT_GE(seconds, kMinTime * 0.9) << "a repetition ran shorter than the minimum time";
        // A count above 1 shows that the runner went beyond a single trial iteration.
        EXPECT_GT(first["iterations"].asInt64(), 1);
    }
    EXPECT_EQ(EntriesOf("check/counted")[0]["time_unit"].asString(), "us");
    EXPECT_EQ(EntriesOf("check/paused")[0]["time_unit"].asString(), "ns");
}

TEST_F(BenchRunner, WritesCountersAsMembers) {
    ASSERT_TRUE(s_parsed);
    for (const Json::Value& run : EntriesOf("check/counted"))
        EXPECT_DOUBLE_EQ(run["work_per_iteration"].asDouble(), kCountedSteps);
}

TEST_F(BenchRunner, AggregatesTheRepetitions) {
    ASSERT_TRUE(s_parsed);
    const std::vector<Json::Value> runs = EntriesOf("check/counted");
    std::vector<double> times;
    for (const Json::Value& run : runs) times.push_back(run["cpu_time"].asDouble());
    // Sorted, the middle of the three times is the median and the last is the largest, which
    // scales the tolerance for the mean.
    std::sort(times.begin(), times.end());
    std::map<std::string, Json::Value> aggregates;
    for (const Json::Value& entry : EntriesOf("check/counted", "aggregate"))
        aggregates[entry["aggregate_name"].asString()] = entry;
    // Exactly mean, median and stddev: one more kind of aggregate fails here.
    ASSERT_EQ(aggregates.size(), 3u);
    EXPECT_EQ(aggregates["median"]["name"].asString(), "check/counted_median");
    // The median of three is one of the measured times, so it must match as a double. The mean is
    // summed and divided, where rounding may differ, hence a tolerance of a billionth of the
    // largest time.
    EXPECT_DOUBLE_EQ(aggregates["median"]["cpu_time"].asDouble(), times[1]);
    EXPECT_NEAR(aggregates["mean"]["cpu_time"].asDouble(), (times[0] + times[1] + times[2]) / 3, times[2] * 1e-9);
    // Counters are aggregated like times; the mean of three equal values is that value.
    EXPECT_DOUBLE_EQ(aggregates["mean"]["work_per_iteration"].asDouble(), kCountedSteps);
    EXPECT_GE(aggregates["stddev"]["cpu_time"].asDouble(), 0.0);
}

// The untimed half of every iteration is left out: the paused benchmark
// takes about five times check/counted's time, not ten.
TEST_F(BenchRunner, LeavesOutWhatRunsWhilePaused) {
    ASSERT_TRUE(s_parsed);
    const double counted = MedianCpuTime("check/counted") * 1000.0;  // us to ns
    const double paused = MedianCpuTime("check/paused");
    // The bounds leave room for noise on both sides of the expected ratio: with 20000 ns counted,
    // 100000 ns is expected and 60000 to 150000 passes. Counting the paused half would give about
    // 200000 and fail the upper bound.
    EXPECT_GT(paused, counted * 3.0) << "paused " << paused << " ns, counted " << counted << " ns";
    EXPECT_LT(paused, counted * 7.5) << "paused " << paused << " ns, counted " << counted << " ns";
}

TEST_F(BenchRunner, ReportsAFailedRunWithItsMessage) {
    ASSERT_TRUE(s_parsed);
    const std::vector<Json::Value> runs = EntriesOf("check/fails");
    // Three repetitions were asked for, but the error leaves a single entry, and so nothing to
    // aggregate.
    ASSERT_EQ(runs.size(), 1u) << "a failed benchmark is not repeated";
    EXPECT_TRUE(runs[0]["error_occurred"].asBool());
    EXPECT_EQ(runs[0]["error_message"].asString(), "the input is wrong");
    EXPECT_EQ(runs[0]["iterations"].asInt64(), 0);
    EXPECT_TRUE(EntriesOf("check/fails", "aggregate").empty());
}

}  // namespace
