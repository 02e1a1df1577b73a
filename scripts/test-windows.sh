#!/usr/bin/env bash
# Builds the project for 32-bit Windows with the mingw-w64 toolchain and runs
# every test under Wine. Installs what is missing; fetches the sources of Lua
# and jsoncpp from Debian's source packages into the build tree, and keeps its
# Wine prefix there too. (scripts/kit.sh windows builds and packs the kit alone.)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
build="$root/build/windows"
# Wine without its desktop integration, which writes menu entries and file
# associations into the home directory.
export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"

# Wine's 32-bit half comes from the i386 architecture.
uidata_i386_architecture
uidata_windows_sources "$build"
# llvm: the test abi_layout reads the debug information with llvm-dwarfdump;
# clang-14 and lld-14 build the fixture module of the Microsoft C++ ABI, which
# the tests load to see it named (tests/fixtures/foreign_abi).
uidata_require googletest wine wine32:i386 llvm clang-14 lld-14

uidata_wine_prefix

echo "== windows build =="
cmake --preset windows
cmake --build --preset windows -j "$(uidata_jobs)"

echo "== windows tests =="
# One Wine server for the whole run (else the listing of test cases stalls).
uidata_wine_session
# The preset runs two test processes at a time; a failed test fails the run,
# but for Wine's own crash at exit, which tests/support/wine-teardown-retry.sh
# tells apart and runs once more. The summary is kept for
# scripts/test-windows-msvc.sh, which prints it beside its own.
ctest --preset windows | tee "$build/ctest-summary.txt"
