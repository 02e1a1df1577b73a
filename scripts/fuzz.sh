#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, Lua from Debian's source package with its C API
# checks) and runs each for a bounded time, starting from the seeds in
# fuzz/corpus. Usage: scripts/fuzz.sh [SECONDS-PER-FUZZER] [FUZZER...]
# (default 60 seconds, every fuzzer). Inputs that find something are written
# to build/fuzz/findings; inputs that reach new code stay in build/fuzz/corpus
# for the next run.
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

# run_fuzzer NAME: runs one fuzzer for the time given; its log is build/fuzz/NAME.log.
run_fuzzer() {
  local fuzzer=$1 name=${1%_fuzzer}
  local corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # Standard output is the fixture modules' chatter; errors go to standard error.
  "$build/bin/$fuzzer" "$corpus" "$root/fuzz/corpus/$name" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -max_len=8192 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" >"$build/$fuzzer.log" 2>&1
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
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$fuzzer.log")
  summary+="$fuzzer: ${runs:-?} inputs executed in $seconds s"$'\n'
done
echo "== fuzz summary =="
printf '%s' "$summary"
exit "$failed"
