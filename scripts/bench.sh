#!/usr/bin/env bash
# Builds the benchmarks with optimisation, runs them in separate processes and
# prints the tables: times, and every ratio as its median over the runs with
# the range, "1.05 (1.02-1.09)". A goal holds only when its whole range does.
#
# Code layout alone moves some figures by several percent, so there are two
# builds of the same code: build/bench, and build/bench-sorted, where every
# function has a section of its own and the linker orders them by name, which
# moves every function of the framework, norvane_base and the bench against
# the cache lines. Routing and CUIData, the figures that layout moves, run in
# both builds; the rest in the first. The runs of the two builds alternate.
#
# UIDATA_BENCH_RUNS: processes per build (3). UIDATA_BENCH_REPETITIONS:
# repetitions of every benchmark per process (5, of at least 0.2 s each, in an
# order that changes at random, so that a drift of the machine spreads over
# all contenders). On a shared machine pin it to a few cores, and the build
# takes as many jobs: taskset -c 12-14 scripts/bench.sh
# Installs what is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
uidata_require "${UIDATA_BUILD_PACKAGES[@]}"

runs=${UIDATA_BENCH_RUNS:-3}
repetitions=${UIDATA_BENCH_REPETITIONS:-5}
main="$root/build/bench"
sorted="$root/build/bench-sorted"

# build DIR CMAKE-ARGS...: configures and builds the bench binaries in DIR.
build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DUIDATA_BUILD_BENCH=ON "$@" >/dev/null
  cmake --build "$dir" -j "$(uidata_jobs)" --target uidata_bench uidata_bench_table >/dev/null
}
build "$main"
build "$sorted" -DCMAKE_CXX_FLAGS=-ffunction-sections -DCMAKE_EXE_LINKER_FLAGS=-Wl,--sort-section=name \
  -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--sort-section=name

results="$main/bench-results"
rm -rf "$results"
mkdir -p "$results"
# measure NAME DIR BENCHMARK-ARGS...: one process of DIR's bench binary; its
# results go to NAME.json, its console output to NAME.log.
measure() {
  local name=$1 dir=$2; shift 2
  echo "bench: $name ($dir)" >&2
  "$dir/bench/uidata_bench" --benchmark_repetitions="$repetitions" --benchmark_min_time=0.2 \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" >"$results/$name.log" 2>&1
}
for run in $(seq "$runs"); do
  measure "run$run-main" "$main"
  measure "run$run-sorted" "$sorted" --benchmark_filter='^(route|uidata)/'
done
"$main/bench/uidata_bench_table" "$results"/*.json
