#ifndef UIDATA_BENCH_BENCHMARKS_H
#define UIDATA_BENCH_BENCHMARKS_H

// The benchmark groups of the bench binary. Each registers its benchmarks
// under names "group/case/contender": "ours" next to its floors ("floor-...")
// and its peer ("peer-..."), so the table tool can pair them by name.
//
// Every contender that a goal divides by, C, runs a second time as its A/A
// copy, "C-copy": the same function template instantiated with kControl
// where C has kFloor, and every helper of ours it calls a template over the
// same copy number (or inlined). The two copies are the same machine code at
// two places (the bench is compiled with -fno-ipa-icf, so the compiler does
// not fold them into one; bench/check_copies.py checks it, callees and all),
// and what separates their times is the noise of the run and of the code's
// place: the table tool judges every goal against its own copy's figure.
//
// A helper of the copies has a third instantiation, kUncopied, for every other
// contender that calls it: copies 0 and 1 then have the same callers, and the
// compiler inlines and specialises both alike.

namespace bench {

constexpr int kFloor = 0;
constexpr int kControl = 1;
constexpr int kUncopied = 2;

void RegisterRoutingBenchmarks();
void RegisterConversionBenchmarks();
void RegisterScriptCallBenchmarks();
void RegisterUIDataBenchmarks();

}  // namespace bench

#endif
