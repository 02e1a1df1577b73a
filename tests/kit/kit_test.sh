#!/usr/bin/env bash
# Installs the kit from the build tree BUILD to a temporary prefix, builds the
# plug-in module in plugin/ against it out of tree, once with the CMake
# package and once with pkg-config, and loads both through the installed
# uidata_plugin module and uidata-host.
# Usage: kit_test.sh BUILD CXX [SANITIZERS]
set -euo pipefail
build=$1 cxx=$2 sanitize=${3:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
flags=""
[ -z "$sanitize" ] || flags="-fsanitize=$sanitize"

fail() { echo "FAILED: $*"; echo "--- output:"; cat "$work/output"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

cmake -S "$here/plugin" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" >"$work/output" 2>&1 || fail "configure"
cmake --build "$work/cmake-build" >"$work/output" 2>&1 || fail "build with the CMake package"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086  # the flags are word lists
"$cxx" -std=c++17 -fPIC -shared -fvisibility=hidden $flags -o "$work/kit_plugin_pc.so" "$here/plugin/kit_plugin.cpp" \
  $(pkg-config --cflags --libs uidata_plugin) >"$work/output" 2>&1 || fail "build with pkg-config"

# The installed host folder's configuration now names the two modules.
cat >"$prefix/bin/LuaInterface/plugin/uidataplugins.lua" <<LUA
function GetDefaultPlugins() return {} end
function GetCustomPlugins()
  return { kit_cmake = "$work/cmake-build/kit_plugin.so", kit_pkgconfig = "$work/kit_plugin_pc.so" }
end
function SetPluginsOrder() return { kit_cmake = 1, kit_pkgconfig = 2 } end
LUA

"$prefix/bin/uidata-host" --check >"$work/output" 2>&1 || fail "--check found a problem"
grep -q "kit_cmake: .*: loaded, handler ready" "$work/output" || fail "--check: kit_cmake not loaded"
grep -q "kit_pkgconfig: .*: loaded, handler ready" "$work/output" || fail "--check: kit_pkgconfig not loaded"

printf '%s\n' \
  '{"_SPECIFY_PLUGIN": "kit_cmake", "_CALL_METHOD": "method-kit", "_TASKITEM_DATA": {"symbol": "600000"}}' \
  '{"_SPECIFY_PLUGIN": "kit_pkgconfig", "_CALL_METHOD": "method-kit", "_TASKITEM_DATA": {"symbol": "600036"}}' \
  | "$prefix/bin/uidata-host" >"$work/output" 2>&1 || fail "uidata-host"
grep -qx "kit plug-in kit_cmake got method-kit with a QueueTaskItem holding 600000" "$work/output" \
  || fail "kit_cmake received nothing"
grep -qx "kit plug-in kit_pkgconfig got method-kit with a QueueTaskItem holding 600036" "$work/output" \
  || fail "kit_pkgconfig received nothing"
echo "kit: installed, built out of tree twice, loaded through the module"
