#!/usr/bin/env bash
# The demo: builds uidata-host, the module and the example plug-ins, then runs
# uidata-host on the example configuration and each example request file,
# printing how every request travels. Installs what is missing.
# Usage: scripts/demo.sh [REQUESTS-FILE...] (default: every example file)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
uidata_require "${UIDATA_RUN_PACKAGES[@]}"
uidata_fetch_lua

build="$root/build/run"
echo "== building uidata-host in $build =="
(cd "$root" && cmake --preset run >/dev/null && cmake --build --preset run -j "$(uidata_jobs)" >/dev/null)
host="$build/bin/uidata-host"

echo
echo "== uidata-host --check: what the module makes of the example configuration =="
echo "   (examples/LuaInterface/plugin/uidataplugins.lua, copied next to uidata-host)"
"$host" --check

requests=("$@")
[ ${#requests[@]} -gt 0 ] || requests=("$root"/examples/requests/{by-name,by-method,fallback,handle-result}.jsonl)
for file in "${requests[@]}"; do
  echo
  echo "== uidata-host ${file#"$root"/} =="
  "$host" "$file"
done
