#!/usr/bin/env bash
# Builds the project for 32-bit Windows with the mingw-w64 toolchain and runs
# every test under Wine. Installs what is missing; fetches the sources of Lua
# and jsoncpp from Debian's source packages into the build tree, and keeps its
# Wine prefix there too.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
build="$root/build/windows"
sources="$build/third_party"
# Wine without its desktop integration, which writes menu entries and file
# associations into the home directory.
export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"

# Wine's 32-bit half comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture i386; else sudo dpkg --add-architecture i386; fi
fi
# pkg-config: the kit test builds a module against the Windows kit with it too.
uidata_require cmake make pkg-config g++-mingw-w64-i686-posix googletest wine wine32:i386

uidata_fetch_source lua5.1 "$sources/lua5.1"
uidata_fetch_source libjsoncpp "$sources/jsoncpp"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix =="
  # No Mono or Gecko: console programs need neither, and their installers ask.
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mscoree,mshtml=" wineboot --init
  wineserver --wait
fi

echo "== windows build =="
cmake --preset windows
cmake --build --preset windows -j "$(uidata_jobs)"

echo "== windows tests =="
# One Wine server, with Wine's own service processes already running, for the
# whole run: a program that starts them keeps its output pipe open until they
# end, which stalls the listing of test cases.
wineserver --kill 2>/dev/null || true  # one left from an interrupted run
wineserver --wait
wineserver --persistent
trap 'wineserver --kill' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1
# The preset runs two test processes at a time and a failed test once more:
# Wine 8.0 now and then kills a process with SIGSEGV in its own thread
# teardown at exit, after the test has passed, the more often the more Wine
# processes share the server. A test that fails twice fails the run.
ctest --preset windows
