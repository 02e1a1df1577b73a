#!/usr/bin/env bash
# Builds the project for 32-bit Windows in the Microsoft C++ ABI, as a host
# built with Visual C++ loads it: clang-cl with Microsoft's C++ library (from
# ../shared/third_party beside the checkout, or UIDATA_THIRD_PARTY), Wine's C runtime and
# Windows headers, lld-link, and Wine's builds of the runtime DLLs. Then runs
# every test under Wine and prints the result beside the MinGW build's, when
# scripts/test-windows.sh has run. Installs what is missing; unpacks the
# library and the sources of Lua and jsoncpp into the build tree, and keeps
# its Wine prefix there too.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
build="$root/build/windows-msvc"
export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
started=$(date +%s)

uidata_windows_msvc_sources "$build"
# googletest: its sources, which the build compiles.
uidata_require googletest

uidata_wine_prefix

echo "== windows-msvc build =="
cmake --preset windows-msvc
cmake --build --preset windows-msvc -j "$(uidata_jobs)"

echo "== windows-msvc tests =="
# As in scripts/test-windows.sh: one persistent Wine server for the run.
uidata_wine_session
status=0
ctest --preset windows-msvc | tee "$build/ctest-summary.txt" || status=$?

# The suite's result in both Windows ABIs, from the last lines ctest printed.
summary() { grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$1" 2>/dev/null | tail -1 || true; }
echo "== Windows results =="
echo "Microsoft ABI (windows-msvc): $(summary "$build/ctest-summary.txt")"
mingw=$(summary "$root/build/windows/ctest-summary.txt")
echo "MinGW (windows):              ${mingw:-not run (scripts/test-windows.sh)}"
echo "scripts/test-windows-msvc.sh took $(( $(date +%s) - started )) s"
exit $status
