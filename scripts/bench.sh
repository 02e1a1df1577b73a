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
# The targets (UIDATA_BENCH_TARGETS, all three by default): linux, the
# builds above; windows and windows-msvc, the bench built as the `windows`
# (MinGW) and `windows-msvc` (Microsoft C++ ABI) builds compile the module
# (presets bench-windows and bench-windows-msvc), run under Wine, in a Wine
# prefix of each build's own (no layout builds there), as many processes
# each as the Linux target runs in all, its layout builds' included
# (UIDATA_BENCH_WINDOWS_RUNS, 6): a verdict needs the A/A ratio's range over
# the runs, which two runs make a coin's toss. Every process names its target in the results'
# context, and the table tool prints a column per target.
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
# The targets then run one after the other on those cores. To run them at
# the same time, each on cores of its own, name the cores per target (the
# builds still take the script's cores):
#   UIDATA_BENCH_CORES="linux=12-14 windows=9-11 windows-msvc=6-8" scripts/bench.sh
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
windows_runs=${UIDATA_BENCH_WINDOWS_RUNS:-$((runs + 4))}
repetitions=${UIDATA_BENCH_REPETITIONS:-3}
min_time=${UIDATA_BENCH_MIN_TIME:-0.2}
main="$root/build/bench"
targets=${UIDATA_BENCH_TARGETS:-linux windows windows-msvc}
# What the results' context calls each target, and its build.
declare -A target_name=([linux]="Linux x86-64" [windows]="Windows x86, MinGW C++ ABI, under Wine"
  [windows-msvc]="Windows x86, Microsoft C++ ABI, under Wine")
declare -A target_build=([linux]="$main" [windows]="$root/build/bench-windows"
  [windows-msvc]="$root/build/bench-windows-msvc")
for target in $targets; do
  [ -n "${target_name[$target]:-}" ] ||
    { echo "bench: no target $target (UIDATA_BENCH_TARGETS: linux, windows, windows-msvc)" >&2; exit 1; }
done
declare -A target_cores=()
for pair in ${UIDATA_BENCH_CORES:-}; do
  [ -n "${target_name[${pair%%=*}]:-}" ] && [ "${pair#*=}" != "$pair" ] ||
    { echo "bench: UIDATA_BENCH_CORES takes TARGET=CORES pairs, not $pair" >&2; exit 1; }
  target_cores[${pair%%=*}]=${pair#*=}
done
selected() { [[ " $targets " == *" $1 "* ]]; }

# build PRESET: configures and builds the bench binaries of one preset, in build/PRESET.
build() {
  (cd "$root" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$(uidata_jobs)" >/dev/null)
}
# check_copies FILE...: every A/A copy must be the same machine code as the
# contender it copies (the bench binary first, then its libraries).
check_copies() {
  local list="$(dirname "$1")/copies.txt"
  python3 "$root/bench/check_copies.py" "$@" >"$list" ||
    { grep -v '^same' "$list" >&2; echo "bench: an A/A copy is not a copy ($1)" >&2; exit 1; }
}
# Wine for a Windows build DIR: its own prefix, no desktop integration, and
# no debugger that would wait on a crashed program.
wine_environment() {
  export WINEPREFIX="$1/wineprefix" WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d"
}
# The table tool is the Linux build's, whichever targets run.
build bench
layouts=()
if selected linux; then
  for preset in bench-offset16 bench-offset32 bench-offset48 bench-sorted; do
    build "$preset"
    layouts+=("$root/build/$preset")
  done
  for dir in "$main" "${layouts[@]}"; do
    check_copies "$dir/bench/uidata_bench" "$dir/bin/libuidata_bench_shared_map.so"
  done
  # The peer's A/A copy is cjson.so itself, copied into the build tree.
  cjson=$(sed -n 's/^UIDATA_LUA_CJSON_MODULE:FILEPATH=//p' "$main/CMakeCache.txt")
  for dir in "$main" "${layouts[@]}"; do
    cmp -s "$cjson" "$dir/bench/cjson-copy/cjson.so" ||
      { echo "bench: $dir/bench/cjson-copy/cjson.so is not a copy of $cjson" >&2; exit 1; }
  done
fi
if selected windows || selected windows-msvc; then
  uidata_i386_architecture
  uidata_require wine wine32:i386 llvm
fi
selected windows && uidata_windows_sources "${target_build[windows]}"
selected windows-msvc && uidata_windows_msvc_sources "${target_build[windows-msvc]}"
for target in windows windows-msvc; do
  selected "$target" || continue
  dir=${target_build[$target]}
  build "bench-$target"
  check_copies "$dir/bench/uidata_bench.exe" "$dir/bench/uidata_bench_shared_map.dll"
  (wine_environment "$dir" && uidata_wine_prefix)
done

# The cores a process runs on, for the table's setting line.
allowed_cores() { sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status; }
results="$main/bench-results"
rm -rf "$results"
mkdir -p "$results"
# measure NAME TARGET COMMAND...: one process of a bench binary (COMMAND, with
# the arguments of its run) for TARGET; its results go to NAME.json, its
# console output to NAME.log.
measure() {
  local name=$1 target=$2; shift 2
  echo "bench: $name (${target_name[$target]})" >&2
  "$@" --benchmark_repetitions="$repetitions" --benchmark_min_time="$min_time" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_context=cores="$(allowed_cores)" --benchmark_context=target="${target_name[$target]}" \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.log" 2>&1
}
measure_linux() {
  local run i
  for run in $(seq "$runs"); do
    measure "run$run" linux "$main/bench/uidata_bench"
    for i in "${!layouts[@]}"; do
      if [ $((i % runs)) -eq $((run - 1)) ]; then
        measure "$(basename "${layouts[i]}")" linux "${layouts[i]}/bench/uidata_bench"
      fi
    done
  done
}
# One Wine server for the target's runs, started on its cores and ended with
# them; the bench runs in its own folder, which Wine reaches as drive Z:, as
# it does the results' folder.
measure_windows() {
  local target=$1 dir=${target_build[$1]} run
  wine_environment "$dir"
  uidata_wine_session
  cd "$dir/bench"
  for run in $(seq "$windows_runs"); do
    measure "$target-run$run" "$target" wine ./uidata_bench.exe
  done
}
# measure_target TARGET: its runs, on its own cores when it has them.
measure_target() {
  local started_at=$SECONDS
  [ -z "${target_cores[$1]:-}" ] || taskset -cp "${target_cores[$1]}" "$BASHPID" >/dev/null
  if [ "$1" = linux ]; then measure_linux; else measure_windows "$1"; fi
  echo "bench: ${target_name[$1]}: its runs took $(( (SECONDS - started_at) / 60 )) minutes" >&2
}
pids=()
for target in $targets; do
  if [ ${#target_cores[@]} -gt 0 ]; then
    (measure_target "$target") &
    pids+=($!)
  else
    (measure_target "$target")
  fi
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] || { echo "bench: a target's runs failed (their logs are in $results)" >&2; exit 1; }

record="$root/bench/results/$(date -u -d "@$started" +%Y-%m-%d-%H%M).md"
mkdir -p "$(dirname "$record")"
{
  echo "# Benchmark run of $(date -u -d "@$started" '+%Y-%m-%d %H:%M') UTC"
  echo
  echo "Code: $commit. Targets: $targets. Processes of build/bench: $runs, and one of each layout build (${#layouts[@]}); of each Windows build: $windows_runs; each with $repetitions repetitions of every benchmark (at least $min_time s each); $(( ($(date +%s) - started) / 60 )) minutes in all."
  echo
  "$main/bench/uidata_bench_table" "$results"/*.json
} >"$record"
cat "$record"
echo "bench: the tables are in $record" >&2
