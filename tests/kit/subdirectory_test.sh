#!/usr/bin/env bash
# The project as a subdirectory of another (add_subdirectory), beside the kit
# test's find_package route: builds subdirectory/ against the source tree,
# then runs its host with a configuration that names its sub-plugin.
#
# Usage: subdirectory_test.sh CMAKE-ARGUMENT... [-- RUNNER...]
#   CMAKE-ARGUMENTs configure the consumer project as the calling build is
#   configured (compiler, toolchain file, sanitizers, third-party sources);
#   RUNNER runs its Windows programs (Wine).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sources=$(cd "$here/../.." && pwd)
arguments=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do arguments+=("$1"); shift; done
[ $# -gt 0 ] && shift
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  "$@" >"$work/output" 2>&1 || { echo "FAILED: $*"; cat "$work/output"; exit 1; }
}
run cmake -S "$here/subdirectory" -B "$work/build" -DUIDATA_SOURCE_DIR="$sources" "${arguments[@]}"
run cmake --build "$work/build" --parallel 4

bin=$work/build/bin
# A project that adds this one gets no tests, examples or install rules.
for absent in test_host uidata-host; do
  if ls "$bin/$absent"* >/dev/null 2>&1; then echo "FAILED: the subproject built $absent"; exit 1; fi
done
mkdir -p "$bin/LuaInterface/plugin"
suffix=.so
[ ${#runner[@]} -eq 0 ] || suffix=.dll
cat >"$bin/LuaInterface/plugin/uidataplugins.lua" <<LUA
function GetDefaultPlugins() return {} end
function GetCustomPlugins() return { consumer_subplugin = [[consumer_subplugin$suffix]] } end
function SetPluginsOrder() return { consumer_subplugin = 1 } end
LUA
program=$bin/consumer_host
[ ${#runner[@]} -eq 0 ] || program=$program.exe
run "${runner[@]}" "$program"
expected=$'consumer: uidata_plugin_uidatamgr made\nconsumer_subplugin got method-consumer'
if [ "$(tr -d '\r' <"$work/output")" != "$expected" ]; then
  echo "FAILED: the consumer's host printed:"; cat "$work/output"; exit 1
fi
echo "subdirectory: built as part of a consumer project and run"
