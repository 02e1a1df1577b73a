#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, Lua from Debian's source package with its C API
# checks) and runs each for a bounded time, starting from the seeds in
# fuzz/corpus. Usage: scripts/fuzz.sh [SECONDS-PER-FUZZER] [FUZZER...]
# (default 60 seconds, every fuzzer). Inputs that find something are written
# to build/fuzz/findings; inputs that reach new code stay in build/fuzz/corpus
# for the next run. The summary gives, for each fuzzer, its running time on
# the clock (loading the corpus included), the inputs it ran and kept, its
# peak memory, and what it found.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
build="$root/build/fuzz"
seconds=${1:-60}
shift || true
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(script_fuzzer json_fuzzer config_fuzzer routing_fuzzer heap_fuzzer)

uidata_require "${UIDATA_BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev
uidata_fetch_lua

echo "== fuzz build =="
(cd "$root" && cmake --preset fuzz && cmake --build --preset fuzz -j "$(uidata_jobs)" --target "${fuzzers[@]}")

# Stop at the first fault, with its stack. Without the stacks of allocations:
# AddressSanitizer keeps every distinct one for good, about 2 KB an input here
# (10 million stacks, 600 MB, in 90 s of json_fuzzer), which ended long runs
# at the memory limit. Running a finding again shows them.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:malloc_context_size=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$build/findings"

# run_fuzzer NAME: runs one fuzzer for the time given; its log is
# build/fuzz/NAME.log, its wall-clock time in seconds build/fuzz/NAME.time.
run_fuzzer() {
  local fuzzer=$1 name=${1%_fuzzer}
  local corpus="$build/corpus/$name" start status=0 tenths
  mkdir -p "$corpus"
  start=$(date +%s%N)
  # Standard output is the fixture modules' chatter; errors go to standard error.
  "$build/bin/$fuzzer" "$corpus" "$root/fuzz/corpus/$name" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -max_len=8192 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" >"$build/$fuzzer.log" 2>&1 || status=$?
  tenths=$((($(date +%s%N) - start) / 100000000))
  echo "$((tenths / 10)).$((tenths % 10))" >"$build/$fuzzer.time"
  return "$status"
}

# final_stat NAME STAT: one of the statistics libFuzzer printed at the end.
final_stat() { sed -n "s/^stat::$2: *//p" "$build/$1.log"; }

# summarize NAME STATUS: one line of what the fuzzer did and found.
summarize() {
  local fuzzer=$1 log="$build/$1.log" found="no finding"
  if [ "$2" -ne 0 ]; then
    local what input
    what=$(grep -m1 -E '^==[0-9]+==ERROR|^SUMMARY|disagree|the rules|abort' "$log" || echo "exit status $2")
    input=$(sed -n 's/.*Test unit written to //p' "$log" | head -n 1)
    found="FOUND: $what${input:+ (input: $input)}"
  fi
  printf '%s: %s s, %s inputs run, %s new ones kept, peak %s MB: %s\n' "$fuzzer" "$(cat "$build/$fuzzer.time")" \
    "$(final_stat "$fuzzer" number_of_executed_units)" "$(final_stat "$fuzzer" new_units_added)" \
    "$(final_stat "$fuzzer" peak_rss_mb)" "$found"
}

# Side by side when the machine has a core for each, else one after another.
declare -A status
if [ "$(uidata_jobs)" -gt 1 ]; then
  echo "== ${fuzzers[*]}: $seconds s, side by side =="
  declare -A pids
  for fuzzer in "${fuzzers[@]}"; do run_fuzzer "$fuzzer" & pids[$fuzzer]=$!; done
  for fuzzer in "${fuzzers[@]}"; do status[$fuzzer]=0; wait "${pids[$fuzzer]}" || status[$fuzzer]=$?; done
else
  for fuzzer in "${fuzzers[@]}"; do
    echo "== $fuzzer: $seconds s =="
    status[$fuzzer]=0
    run_fuzzer "$fuzzer" || status[$fuzzer]=$?
  done
fi

failed=0
summary=""
for fuzzer in "${fuzzers[@]}"; do
  if [ "${status[$fuzzer]}" -ne 0 ]; then
    tail -n 60 "$build/$fuzzer.log"
    echo "$fuzzer found a fault; the input is in $build/findings" >&2
    failed=1
  fi
  summary+=$(summarize "$fuzzer" "${status[$fuzzer]}")$'\n'
done
echo "== fuzz summary ($seconds s each asked for) =="
printf '%s' "$summary"
exit "$failed"
