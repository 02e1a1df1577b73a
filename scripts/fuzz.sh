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
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(script_fuzzer json_fuzzer config_fuzzer)

uidata_require "${UIDATA_BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev
uidata_fetch_source lua5.1 "$root/build/sources/lua5.1"

echo "== fuzz build =="
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUIDATA_WERROR=ON \
  -DUIDATA_LUA_SOURCE_DIR="$root/build/sources/lua5.1" -DUIDATA_LUA_APICHECK=ON \
  -DUIDATA_SANITIZE=address,undefined -DUIDATA_BUILD_FUZZERS=ON \
  -DUIDATA_BUILD_EXAMPLES=OFF -DUIDATA_BUILD_BENCH=OFF
cmake --build "$build" -j "$(uidata_jobs)" --target "${fuzzers[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$build/findings"
summary=""
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer%_fuzzer}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $fuzzer: $seconds s =="
  log="$build/$fuzzer.log"
  # Standard output is the fixture modules' chatter; errors go to standard error.
  if ! "$build/bin/$fuzzer" "$corpus" "$root/fuzz/corpus/$name" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -max_len=8192 -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name-" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$fuzzer found a fault; the input is in $build/findings" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  summary+="$fuzzer: ${runs:-?} inputs executed in $seconds s"$'\n'
done
echo "== fuzz summary =="
printf '%s' "$summary"
