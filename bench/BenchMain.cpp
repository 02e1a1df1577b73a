// The bench binary: every benchmark group in one run, so that the ratios the
// table tool prints come from figures measured side by side.

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/Benchmarks.h"

int main(int argc, char** argv) {
    // Freed memory stays with the process. Otherwise freeing a large value can
    // hand pages back to the system, and whichever contender runs next pays the
    // page faults of taking them again, differently from run to run.
    // (glibc's malloc; the Windows heaps have no such settings.)
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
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
