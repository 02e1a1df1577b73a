#ifndef UIDATA_BENCH_BENCHMARKS_H
#define UIDATA_BENCH_BENCHMARKS_H

// The benchmark groups of the bench binary. Each registers its benchmarks
// under names "group/case/contender": "ours" next to its floors ("floor-...")
// and its peer ("peer-..."), so the table tool can pair them by name.

namespace bench {

void RegisterRoutingBenchmarks();
void RegisterConversionBenchmarks();
void RegisterScriptCallBenchmarks();
void RegisterUIDataBenchmarks();

}  // namespace bench

#endif
