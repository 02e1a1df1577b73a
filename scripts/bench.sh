#!/usr/bin/env bash
# Builds the benchmarks with optimisation, runs them in separate processes and
# prints the tables: times, and every ratio as its median over the runs with
# the range, "1.05 (1.02-1.09)". Every goal's denominator has an A/A copy (the
# same machine code at another place, checked by bench/check_copies.py), and
# every goal is judged against its own A/A figure: "ok", "MISSED" or "too
# noisy to judge" (bench/README.md). The last table sums up every goal, one
# column per target.
#
# Every run's tables, with the commit they measured, also go to a file of
# their own, bench/results/YYYY-MM-DD-HHMM.md (UTC, the run's start), which
# git ignores: runs are kept where they were made, and the README's summary
# table is updated by hand from the run of the code it describes.
#
# Code layout alone moves some figures by up to 20%: where a hot function
# falls against the cache lines. So besides build/bench there are four
# layout builds of the same code: three whose code lies 16, 32 and 48 bytes
# further on (UIDATA_BENCH_CODE_OFFSET: the bench binary, norvane_base, the
# shared-map floor's library and the bench's plug-in module), which puts every
# function at each 16-byte place of a cache line, and one where every function
# has a section of its own and the linker orders them by name. Every build
# runs every benchmark; each counts as a build in the medians. The layout
# builds' runs come between those of build/bench.
#
# UIDATA_BENCH_RUNS: processes of build/bench (2); each layout build runs
# once. UIDATA_BENCH_REPETITIONS: repetitions of every benchmark per process
# (3, in an order that changes at random, so that a drift of the machine
# spreads over all contenders; a median of two is their mean, which one
# stalled repetition moves), UIDATA_BENCH_MIN_TIME the least time of each
# (0.2 s). Six processes of about three minutes: on three cores the whole
# script, builds included, takes about 20 minutes. On a shared machine
# pin it to a few cores, and the builds take as many jobs:
#   taskset -c 12-14 scripts/bench.sh
# Installs what is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
uidata_require "${UIDATA_BUILD_PACKAGES[@]}" python3
uidata_fetch_lua

started=$(date +%s)
# The commit measured, and whether the tree had changes beside it.
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo "no git checkout")
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit+=", with uncommitted changes"
fi
runs=${UIDATA_BENCH_RUNS:-2}
repetitions=${UIDATA_BENCH_REPETITIONS:-3}
min_time=${UIDATA_BENCH_MIN_TIME:-0.2}
main="$root/build/bench"

# build PRESET: configures and builds the bench binaries of one preset, in build/PRESET.
build() {
  (cd "$root" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$(uidata_jobs)" >/dev/null)
}
build bench
layouts=()
for preset in bench-offset16 bench-offset32 bench-offset48 bench-sorted; do
  build "$preset"
  layouts+=("$root/build/$preset")
done
# Every A/A copy must be the same machine code as the contender it copies.
for dir in "$main" "${layouts[@]}"; do
  python3 "$root/bench/check_copies.py" "$dir/bench/uidata_bench" "$dir/bin/libuidata_bench_shared_map.so" \
    >"$dir/bench/copies.txt" ||
    { grep -v '^same' "$dir/bench/copies.txt" >&2; echo "bench: an A/A copy is not a copy ($dir)" >&2; exit 1; }
done
# The peer's A/A copy is cjson.so itself, copied into the build tree.
cjson=$(sed -n 's/^UIDATA_LUA_CJSON_MODULE:FILEPATH=//p' "$main/CMakeCache.txt")
for dir in "$main" "${layouts[@]}"; do
  cmp -s "$cjson" "$dir/bench/cjson-copy/cjson.so" ||
    { echo "bench: $dir/bench/cjson-copy/cjson.so is not a copy of $cjson" >&2; exit 1; }
done

# The cores this script may run on, for the table's setting line.
cores=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
results="$main/bench-results"
rm -rf "$results"
mkdir -p "$results"
# measure NAME TARGET COMMAND...: one process of a bench binary (COMMAND, with
# its runner if it has one) for the target named TARGET; its results go to
# NAME.json, its console output to NAME.log.
measure() {
  local name=$1 target=$2; shift 2
  echo "bench: $name ($target)" >&2
  "$@" --benchmark_repetitions="$repetitions" --benchmark_min_time="$min_time" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_context=cores="$cores" --benchmark_context=target="$target" \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.log" 2>&1
}
linux="Linux x86-64"
for run in $(seq "$runs"); do
  measure "run$run" "$linux" "$main/bench/uidata_bench"
  for i in "${!layouts[@]}"; do
    if [ $((i % runs)) -eq $((run - 1)) ]; then
      measure "$(basename "${layouts[i]}")" "$linux" "${layouts[i]}/bench/uidata_bench"
    fi
  done
done

record="$root/bench/results/$(date -u -d "@$started" +%Y-%m-%d-%H%M).md"
mkdir -p "$(dirname "$record")"
{
  echo "# Benchmark run of $(date -u -d "@$started" '+%Y-%m-%d %H:%M') UTC"
  echo
  echo "Code: $commit. Processes of build/bench: $runs, and one of each layout build (${#layouts[@]}), each with $repetitions repetitions of every benchmark (at least $min_time s each); $(( ($(date +%s) - started) / 60 )) minutes in all."
  echo
  "$main/bench/uidata_bench_table" "$results"/*.json
} >"$record"
cat "$record"
echo "bench: the tables are in $record" >&2
