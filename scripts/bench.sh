#!/usr/bin/env bash
# Builds the benchmarks with optimisation (build/bench, Release), runs every
# benchmark with repetitions, interleaved at random so that a drift of the
# machine spreads over all contenders, and prints the table of medians and
# ratios against the goals. UIDATA_BENCH_REPETITIONS sets the repetitions
# (10, of at least 0.2 s each: many short ones resist a machine's drift
# better than a few long ones).
# Installs what is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
uidata_require "${UIDATA_BUILD_PACKAGES[@]}"

dir="$root/build/bench"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DUIDATA_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j "$(uidata_jobs)" --target uidata_bench uidata_bench_table >/dev/null
results="$dir/bench-results.json"
"$dir/bench/uidata_bench" --benchmark_repetitions="${UIDATA_BENCH_REPETITIONS:-10}" --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
  --benchmark_out="$results" --benchmark_out_format=json >&2
"$dir/bench/uidata_bench_table" "$results"
