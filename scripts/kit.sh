#!/usr/bin/env bash
# Builds the kit for plug-in authors and host integrators for one target,
# packs it with cpack and prints where the package is. Installs what is
# missing. Each target builds in build/kit-TARGET, from a configure preset of
# CMakePresets.json without the tests and benchmarks.
#
# Usage: scripts/kit.sh TARGET
#   linux    a .deb that installs the kit in /opt/uidata_plugin (g++), with
#            its debug symbols in a -dbgsym package beside it; lintian checks
#            both
#   windows  a zip of the 32-bit Windows kit (mingw-w64), with Lua, jsoncpp
#            and the C++ runtime DLLs
#   windows-msvc  a zip of the 32-bit Windows kit in the Microsoft C++ ABI
#            (clang-cl), for hosts and plug-ins built with Visual C++
#   source   a zip of the project's sources with the third-party sources the
#            build compiles (Lua 5.1 and jsoncpp as Debian ships them, and
#            GoogleTest), for a build with Visual Studio; checked by building
#            it, unpacked, in the windows-msvc configuration
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)

# One function per target, kit_TARGET: installs what the build needs and sets
# `preset` (the configure preset), `package` (the name pattern of what cpack
# makes) and `use` (how to take the package into use, PACKAGE standing for
# its path). The build folder is "$build". Another target is one more such
# function (for a preset named windows-msvc, kit_windows-msvc), nothing else;
# a target whose package is not cpack's sets no preset and packs it itself,
# into `kit`. A function check_TARGET, where there is one, checks the package.
kit_linux() {
  uidata_require "${UIDATA_RUN_PACKAGES[@]}" lintian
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
kit_source() {
  uidata_require git googletest dpkg-dev
  uidata_fetch_lua
  uidata_fetch_source libjsoncpp "$root/build/sources/jsoncpp"
  preset=""
  pack_sources
  use="unpack it on Windows; docs/host-integrators.md says how Visual Studio builds the module from it"
}

# Debian's tools read the .deb and its -dbgsym package as they read their
# own: every error or warning fails, but those that the package's overrides
# file (cmake/debian/lintian-overrides) names with its reason.
check_linux() {
  echo "== lintian =="
  lintian --fail-on error,warning --tag-display-limit 0 "$build"/package/*.deb "$build"/package/*.ddeb
  echo "lintian: nothing to report"
}

# pack_sources: the project's files as git tracks them, with the third-party
# source trees in third_party/, where the build finds them by itself: Lua 5.1
# and jsoncpp unpacked from Debian's source packages, Debian's patches
# applied (the build applies the project's own Lua patches when it
# configures), and GoogleTest from Debian's googletest package.
pack_sources() {
  local version name tree
  version=$(sed -n 's/^project(uidata_plugin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  name="uidata_plugin-$version-source"
  tree="$build/$name"
  git -C "$root" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "kit.sh source: packs a git checkout; $root is none" >&2; exit 1; }
  rm -rf "$build"
  mkdir -p "$tree/third_party"
  # The working tree's copy of every tracked file (one deleted but not yet
  # committed is left out).
  git -C "$root" ls-files -z | tar -C "$root" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$tree" -xf -
  cp -a "$root/build/sources/lua5.1" "$tree/third_party/lua5.1"
  cp -a "$root/build/sources/jsoncpp" "$tree/third_party/jsoncpp"
  cp -a /usr/src/googletest "$tree/third_party/googletest"
  rm -rf "$tree"/third_party/*/.pc  # quilt's copies of the files before Debian's patches
  {
    echo "# Third-party sources"
    echo
    echo "The build compiles these trees; CMake finds each here by itself."
    echo
    echo "- \`lua5.1/\`: Debian's source package lua5.1 $(source_version "$tree/third_party/lua5.1"), Debian's"
    echo "  patches applied; the build applies the project's own small patches to copies of the"
    echo "  files they change when it configures (\`cmake/third_party/LuaPatches.cmake\`)."
    echo "- \`jsoncpp/\`: Debian's source package libjsoncpp $(source_version "$tree/third_party/jsoncpp"), Debian's patches applied."
    echo "- \`googletest/\`: the sources of Debian's package googletest $(dpkg-query -W -f='${Version}' googletest), for the tests."
  } >"$tree/third_party/README.md"
  (cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
  kit="$build/$name.zip"
}
# source_version TREE: the version of an unpacked Debian source package.
source_version() { dpkg-parsechangelog -l "$1/debian/changelog" -S Version; }

# The source package, unpacked, configures and builds in the windows-msvc
# configuration with nothing but Microsoft's C++ library beside it, which
# Visual Studio users have in their installation: Lua, jsoncpp and GoogleTest
# must come from the package itself.
check_source() {
  local unpacked="$build/check/$(basename "$kit" .zip)" binary
  binary="$unpacked/build/windows-msvc"
  echo "== source package: building it unpacked, in $unpacked =="
  rm -rf "$build/check"
  mkdir -p "$build/check"
  (cd "$build/check" && cmake -E tar xf "$kit")
  uidata_msvc_toolchain
  uidata_msvc_stl "$binary"
  (cd "$unpacked" && cmake --preset windows-msvc >"$build/check/configure.log" &&
    cmake --build --preset windows-msvc -j "$(uidata_jobs)" >"$build/check/build.log") ||
    { tail -n 40 "$build/check/configure.log" "$build/check/build.log" >&2; exit 1; }
  local variable folder
  for variable in UIDATA_LUA_SOURCE_DIR UIDATA_JSONCPP_SOURCE_DIR UIDATA_GOOGLETEST_SOURCE_DIR; do
    folder=$(sed -n "s/^$variable:PATH=//p" "$binary/CMakeCache.txt")
    case "$folder" in
      "$unpacked"/third_party/*) ;;
      *) echo "kit.sh source: the build took $variable from $folder, not from the package" >&2; exit 1 ;;
    esac
  done
  echo "source package: built in the windows-msvc configuration, every third-party source from the package"
}

targets=$(declare -F | sed -n 's/^declare -f kit_//p' | tr '\n' ' ')
if [ $# -ne 1 ] || ! declare -F "kit_$1" >/dev/null; then
  echo "usage: scripts/kit.sh TARGET, one of: $targets" >&2
  exit 2
fi
target=$1
build="$root/build/kit-$target"
kit=""
"kit_$target"

if [ -n "$preset" ]; then
  echo "== $target kit: building in $build =="
  cd "$root"
  cmake --preset "$preset" -B "$build" -DUIDATA_BUILD_TESTS=OFF -DUIDATA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$(uidata_jobs)" >/dev/null
  rm -rf "$build/package"
  cpack --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
  # cpack leaves its staging folder beside the package.
  kit=$(find "$build/package" -maxdepth 1 -name "$package" -type f)
  [ -n "$kit" ] || { echo "kit.sh: cpack made no $package in $build/package" >&2; exit 1; }
fi
if declare -F "check_$target" >/dev/null; then "check_$target"; fi
echo "kit: $kit"
echo "to use it: ${use//PACKAGE/$kit}"
