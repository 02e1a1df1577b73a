#!/usr/bin/env bash
# The layout record of the types that separately built modules share:
# CPluginBase, CQueueTaskItem, HandleResult, CUIData and the manager
# SP_UidataPluginMgr, each with its size, its bases and data members (offset,
# size) and its virtual functions (virtual-table slot, linkage name), as this
# target's compiler lays them out. Other modules are built against exactly
# this: a plug-in module calls CPluginBase's virtual operations by slot.
#
# The record comes from the DWARF debug information of the surface object
# (abi/AbiSurface.cpp, built by this build's compiler with full class
# information), read with llvm-dwarfdump and abi/layout.awk: the compiler's own
# account of the layout it chose, for the Itanium ABI (Linux, MinGW) and the
# Microsoft one (clang-cl) alike, with nothing to run on the target.
#
#   layout.sh DWARFDUMP OBJECT BASELINE RECORD BUILD_DIR [--update|--packed]
#
# Writes the record to RECORD and compares it with the committed BASELINE
# (abi/layout-<target>.txt): exit 0 when equal, 1 with the difference when
# not, 77 (the test's skip code) when the target has no baseline yet. With
# --update it copies the record over the baseline. The build targets
# abi_layout_check and abi_layout_update and the test abi_layout run it.
# --packed says that OBJECT was compiled with every structure packed to one
# byte, as a consumer may compile (the test abi_layout_packed): a difference
# then means that a public header leaves its layout to the consumer.
set -euo pipefail
if [ $# -lt 5 ]; then
  echo "usage: layout.sh DWARFDUMP OBJECT BASELINE RECORD BUILD_DIR [--update|--packed]" >&2
  exit 2
fi
dwarfdump=$1 object=$2 baseline=$3 record=$4 build_dir=$5 mode=${6:-}
classes="CPluginBase CQueueTaskItem HandleResult CUIData SP_UidataPluginMgr"
renew="cmake --build $build_dir --target abi_layout_update"

# MinGW's objects carry PC-relative relocations in .eh_frame that
# llvm-dwarfdump cannot apply and warns about; the debug information it reads
# has none (a wrong name or offset would show in the record anyway).
dump=$(mktemp)
trap 'rm -f "$dump"' EXIT
"$dwarfdump" --debug-info "$object" >"$dump" 2> >(grep -v "failed to compute relocation: IMAGE_REL_I386_REL32" >&2)
{
  echo "# The layout of the types that separately built modules share, from the"
  echo "# debug information of abi/AbiSurface.cpp (abi/layout.sh). A virtual"
  echo "# destructor's entries are the slots before the first numbered one."
  echo "# Renew with the build target abi_layout_update; never edit by hand."
  awk -v classes="$classes" -f "$(dirname "$0")/layout.awk" "$dump" || status=$?
} >"$record"
if [ "${status:-0}" -ne 0 ]; then
  echo "No definition in the debug information of $object for:" >&2
  sed -n 's/^class \(.*\) missing$/  \1/p' "$record" >&2
  exit 2
fi

if [ "$mode" = "--update" ]; then
  cp "$record" "$baseline"
  echo "ABI layout record renewed: $baseline"
  exit 0
fi

if [ ! -f "$baseline" ]; then
  echo "No ABI layout record for this target yet ($baseline)." >&2
  echo "Make it with: $renew, check it, and commit it." >&2
  exit 77
fi
if ! diff -u --label "$baseline (committed)" --label "$record (this build)" "$baseline" "$record"; then
  if [ "$mode" = "--packed" ]; then
    echo "Compiled with one-byte packing, the shared types get other layouts: a public header" >&2
    echo "leaves its classes to the consumer's packing. Put them between NORVANE_BASE_LAYOUT_BEGIN" >&2
    echo "and NORVANE_BASE_LAYOUT_END (norvane_base/NorvaneBaseApi.h)." >&2
    exit 1
  fi
  echo "The layout of the shared types differs from the committed record: modules built" >&2
  echo "against the old one would read other offsets and call other virtual operations." >&2
  echo "If the change is intended: $renew, and commit $baseline with the reason." >&2
  exit 1
fi
echo "ABI layout unchanged: $baseline"
