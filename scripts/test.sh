#!/usr/bin/env bash
# Builds the project and runs every test: with g++ as a plain build, under
# AddressSanitizer and UndefinedBehaviorSanitizer, and with clang, then the
# race on the manager's construction under ThreadSanitizer. The
# configurations are the presets of CMakePresets.json. Installs what is
# missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
uidata_require "${UIDATA_BUILD_PACKAGES[@]}" clang-14
uidata_fetch_lua
cd "$root"

# run_suite PRESET: configure, build and test with one preset.
run_suite() {
  echo "== $1 build =="
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$(uidata_jobs)"
  echo "== $1 tests =="
  ctest --preset "$1" -j "$(uidata_jobs)"
}

# The plain build also builds the benchmarks and runs each once, briefly.
run_suite plain
run_suite sanitize
# A second compiler, so that the suite does not hold by one compiler's choices.
run_suite clang
# The one-time construction of the manager is the module's only synchronised
# step: race it under ThreadSanitizer (the preset builds and runs that test only).
run_suite thread-sanitize
