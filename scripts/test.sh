#!/usr/bin/env bash
# Builds the project and runs every test: once as a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs what is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
uidata_require "${UIDATA_BUILD_PACKAGES[@]}"

# run_suite NAME CMAKE-ARGS...: configure, build and test one build tree.
run_suite() {
  local name=$1; shift
  local dir="$root/build/$name"
  echo "== $name build =="
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUIDATA_WERROR=ON "$@"
  cmake --build "$dir" -j "$(uidata_jobs)"
  echo "== $name tests =="
  ctest --test-dir "$dir" --output-on-failure -j "$(uidata_jobs)"
}

# The plain build also builds the benchmarks and runs each once, briefly.
run_suite plain -DUIDATA_BUILD_BENCH=ON
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite sanitize -DUIDATA_SANITIZE=address,undefined

# The one-time construction of the manager is the module's only synchronised
# step: race it under ThreadSanitizer.
echo "== thread-sanitize build =="
tsan="$root/build/thread-sanitize"
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUIDATA_WERROR=ON -DUIDATA_SANITIZE=thread
cmake --build "$tsan" -j "$(uidata_jobs)" --target module_test test_host uidata_plugin fixture_recorder
echo "== thread-sanitize tests =="
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan" --output-on-failure -R 'ModuleConcurrency'
