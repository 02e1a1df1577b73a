// The bench binary: every benchmark group in one run, so that the ratios the
// table tool prints come from figures measured side by side.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include "bench/Benchmarks.h"

int main(int argc, char** argv) {
    // Freed memory stays with the process. Otherwise freeing a large value can
    // hand pages back to the system, and whichever contender runs next pays the
    // page faults of taking them again, differently from run to run.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RegisterRoutingBenchmarks();
    bench::RegisterConversionBenchmarks();
    bench::RegisterScriptCallBenchmarks();
    bench::RegisterUIDataBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
