#ifndef UIDATA_BENCH_BENCHMARKS_H
#define UIDATA_BENCH_BENCHMARKS_H

// The benchmark groups of the bench binary. Each registers its benchmarks
// under names "group/case/contender": "ours" next to its floors ("floor-...")
// and its peer ("peer-..."), so the table tool can pair them by name.
//
// Every group also runs an A/A control, "control": a second copy of one of
// its floors, measured like any contender. The floor is a function template
// over a copy number, instantiated as kFloor and kControl: the two copies are
// the same machine code at two places (the bench is compiled with
// -fno-ipa-icf, so the compiler does not fold them into one), and what
// separates their times is the noise of the run, which the table tool prints
// as the run's band and uses in every verdict.

namespace bench {

constexpr int kFloor = 0;
constexpr int kControl = 1;

void RegisterRoutingBenchmarks();
void RegisterConversionBenchmarks();
void RegisterScriptCallBenchmarks();
void RegisterUIDataBenchmarks();

}  // namespace bench

#endif
