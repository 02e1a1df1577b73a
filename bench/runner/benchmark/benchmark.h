#ifndef UIDATA_BENCH_RUNNER_BENCHMARK_H
#define UIDATA_BENCH_RUNNER_BENCHMARK_H

// The bench's own benchmark runner, for the Windows builds, which have no
// Google Benchmark: the part of its interface that the bench uses, under the
// same names, so that the bench's sources build unchanged. The Linux bench
// links Google Benchmark itself.
//
// A benchmark is a function of a State that times a loop, `for (auto _ :
// state) ...`. The runner grows the loop's iteration count until one run
// takes at least --benchmark_min_time seconds of process CPU time, then runs
// each repetition with that count, and writes every repetition in Google
// Benchmark's JSON layout (Runner.cpp lists the flags it reads).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace benchmark {

using IterationCount = std::int64_t;

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

// A figure a benchmark reports beside its times, written as a member of its
// run; kAvgIterations divides it by the run's iterations, kIsRate by its
// CPU seconds.
class Counter {
public:
    enum Flags { kDefaults = 0, kIsRate = 1, kAvgIterations = 2 };

    Counter(double value = 0.0, Flags flags = kDefaults) : value(value), flags(flags) {}

    double value;
    Flags flags;
};

using UserCounters = std::map<std::string, Counter>;

class State {
public:
    // What the range-for hands out: nothing, the loop only counts (and its
    // variable is meant to go unused).
    struct [[maybe_unused]] Value {};

    class Iterator {
    public:
        Iterator() = default;
        explicit Iterator(State* state) : m_state(state), m_left(state->m_planned) {}
        Value operator*() const { return Value(); }
        Iterator& operator++() {
            --m_left;
            ++m_state->m_done;
            return *this;
        }
        // The loop's test: at its end, the timer stops.
        bool operator!=(const Iterator&) const {
            if (m_left > 0) return true;
            m_state->FinishLoop();
            return false;
        }

    private:
        State* m_state = nullptr;
        IterationCount m_left = 0;
    };

    explicit State(IterationCount iterations) : m_planned(iterations) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Starts the timer; a benchmark that failed before its loop runs no iteration.
    Iterator begin();
    Iterator end() { return Iterator(); }

    // Stops and restarts the timer: what runs in between is not measured.
    void PauseTiming();
    void ResumeTiming();
    // Marks the run failed with `message`; it reports no times. Before the
    // loop, the loop runs no iteration; inside, the loop goes on.
    void SkipWithError(const char* message);

    // Iterations done so far.
    IterationCount iterations() const { return m_done; }

    UserCounters counters;

    // What the runner reads after a run.
    bool ErrorOccurred() const { return m_error; }
    const std::string& ErrorMessage() const { return m_errorMessage; }
    double CpuSeconds() const { return m_cpuSeconds; }
    double RealSeconds() const { return m_realSeconds; }

private:
    void FinishLoop();

    IterationCount m_planned;
    IterationCount m_done = 0;
    bool m_running = false;
    bool m_finished = false;
    bool m_error = false;
    std::string m_errorMessage;
    double m_cpuStart = 0.0;
    double m_realStart = 0.0;
    double m_cpuSeconds = 0.0;
    double m_realSeconds = 0.0;
};

namespace internal {

class Benchmark {
public:
    Benchmark(std::string name, std::function<void(State&)> run) : m_name(std::move(name)), m_run(std::move(run)) {}

    // The unit of its times in the results.
    Benchmark* Unit(TimeUnit unit) {
        m_unit = unit;
        return this;
    }

    const std::string& Name() const { return m_name; }
    TimeUnit TimeUnitOf() const { return m_unit; }
    void Run(State& state) const { m_run(state); }

private:
    std::string m_name;
    std::function<void(State&)> m_run;
    TimeUnit m_unit = kNanosecond;
};

Benchmark* Register(std::string name, std::function<void(State&)> run);

}  // namespace internal

// Registers `fn`, called as fn(state, args...) with copies of `args`. The
// runner keeps the benchmark until the process ends.
template <typename Function, typename... Args>
internal::Benchmark* RegisterBenchmark(const char* name, Function&& fn, Args&&... args) {
    return internal::Register(name, [=](State& state) { fn(state, args...); });
}

// Makes the compiler keep `value` and what computed it: it must assume that
// the value is read, and for a non-const value, also changed.
// (GCC takes the memory form first, clang the register form, as each
// handles best.)
template <typename T>
inline void DoNotOptimize(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

template <typename T>
inline void DoNotOptimize(T& value) {
#if defined(__clang__)
    asm volatile("" : "+r,m"(value) : : "memory");
#else
    asm volatile("" : "+m,r"(value) : : "memory");
#endif
}

// Reads and removes the runner's flags (--benchmark_...) from the arguments.
void Initialize(int* argc, char** argv);
// Prints each argument left after Initialize; true when there was any.
bool ReportUnrecognizedArguments(int argc, char** argv);
// Runs the benchmarks that the filter selects; returns how many ran.
std::size_t RunSpecifiedBenchmarks();
void Shutdown();

}  // namespace benchmark

#endif
