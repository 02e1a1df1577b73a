#!/usr/bin/env bash
# Builds the kit for plug-in authors and host integrators for one target,
# packs it with cpack and prints where the package is. Installs what is
# missing. Each target builds in build/kit-TARGET, from a configure preset of
# CMakePresets.json without the tests and benchmarks.
#
# Usage: scripts/kit.sh TARGET
#   linux    a .deb that installs the kit in /opt/uidata_plugin (g++)
#   windows  a zip of the 32-bit Windows kit (mingw-w64), with Lua, jsoncpp
#            and the C++ runtime DLLs
#   windows-msvc  a zip of the 32-bit Windows kit in the Microsoft C++ ABI
#            (clang-cl), for hosts and plug-ins built with Visual C++
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)

# One function per target, kit_TARGET: installs what the build needs and sets
# `preset` (the configure preset), `package` (the name pattern of what cpack
# makes) and `use` (how to take the package into use, PACKAGE standing for
# its path). The build folder is "$build". Another target is one more such
# function (for a preset named windows-msvc, kit_windows-msvc), nothing else.
kit_linux() {
  uidata_require "${UIDATA_RUN_PACKAGES[@]}"
  uidata_fetch_lua
  preset=run package='*.deb'
  use="sudo apt-get install PACKAGE (the kit in /opt/uidata_plugin), or unpack it: dpkg-deb -x PACKAGE DIR"
}
kit_windows() {
  uidata_windows_sources "$build"
  preset=windows package='*.zip'
  use="unpack it (cmake -E tar xf PACKAGE); docs/plugin-authors.md says how to build for it and run it under Wine"
}
kit_windows-msvc() {
  uidata_windows_msvc_sources "$build"
  preset=windows-msvc package='*.zip'
  use="unpack it (cmake -E tar xf PACKAGE); docs/host-integrators.md says how a Visual C++ host builds and loads the module"
}

targets=$(declare -F | sed -n 's/^declare -f kit_//p' | tr '\n' ' ')
if [ $# -ne 1 ] || ! declare -F "kit_$1" >/dev/null; then
  echo "usage: scripts/kit.sh TARGET, one of: $targets" >&2
  exit 2
fi
target=$1
build="$root/build/kit-$target"
"kit_$target"

echo "== $target kit: building in $build =="
cd "$root"
cmake --preset "$preset" -B "$build" -DUIDATA_BUILD_TESTS=OFF -DUIDATA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(uidata_jobs)" >/dev/null
rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
# cpack leaves its staging folder beside the package.
kit=$(find "$build/package" -maxdepth 1 -name "$package" -type f)
[ -n "$kit" ] || { echo "kit.sh: cpack made no $package in $build/package" >&2; exit 1; }
echo "kit: $kit"
echo "to use it: ${use//PACKAGE/$kit}"
