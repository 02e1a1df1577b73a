#!/usr/bin/env bash
# ABI check on Linux: builds uidata_abi (abi/), a library whose exports take
# every type that separately built modules share, and compares its ABI as
# abidw dumps it with the baseline abi/uidata_abi.abixml. Any difference fails,
# also one that abidiff calls compatible (exit value 4, as for a member added
# to a class that is only passed by pointer): other modules are built against
# the exact layout and the order of CPluginBase's virtual operations. Then
# compares the layout record of the same types (abi/layout.sh) with
# abi/layout-linux-x86_64.txt, as the test abi_layout does in every build.
# After an intended change: scripts/test-abi.sh --update renews both, and the
# new baselines go into the commit of the change, with the reason in the
# message. The records of the Windows targets are renewed in their builds:
# cmake --build --preset windows --target abi_layout_update.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
build="$root/build/abi"
baseline="$root/abi/uidata_abi.abixml"
uidata_require "${UIDATA_BUILD_PACKAGES[@]}" abigail-tools
uidata_fetch_lua

echo "== abi build =="
(cd "$root" && cmake --preset abi && cmake --build --preset abi -j "$(uidata_jobs)")
# Without paths and source positions: the baseline holds the ABI only. The
# one path abidw keeps, the source file's, is made relative to the checkout.
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --out-file "$build/uidata_abi.abixml" \
  "$build/bin/libuidata_abi.so"
sed -i "s|path='$root/|path='|" "$build/uidata_abi.abixml"

if [ "${1:-}" = "--update" ]; then
  cp "$build/uidata_abi.abixml" "$baseline"
  echo "ABI baseline updated: $baseline"
  (cd "$root" && cmake --build --preset abi --target abi_layout_update)
  exit 0
fi

echo "== abi check =="
status=0
abidiff "$baseline" "$build/uidata_abi.abixml" || status=$?
if [ "$status" -ne 0 ]; then
  echo "The ABI differs from the baseline (abidiff exit $status: 1 error, 2 usage, 4 change, 8 incompatible change)." >&2
  echo "If the change is intended: scripts/test-abi.sh --update, and say why in the commit." >&2
  exit 1
fi
echo "ABI unchanged"

echo "== abi layout check =="
(cd "$root" && cmake --build --preset abi --target abi_layout_check)
