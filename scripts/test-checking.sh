#!/usr/bin/env bash
# The checking configuration: every test against our Lua 5.1 (compiled from
# Debian's source package, as in every build) with Lua's C API checks
# (LUA_USE_APICHECK) and, like everything else in the build, AddressSanitizer
# and UndefinedBehaviorSanitizer. A push past the Lua stack, a bad stack index
# or any other misuse of the C API then aborts the test that made it; without
# the checks it would pass.
# Leak detection is on, and nothing is suppressed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
build="$root/build/checking"
uidata_require "${UIDATA_BUILD_PACKAGES[@]}"
uidata_fetch_lua

echo "== checking build =="
cd "$root"
cmake --preset checking
cmake --build --preset checking -j "$(uidata_jobs)"

echo "== checking tests =="
# A leak must fail a test here: make sure the leak checker works on this
# machine (it stops working silently under some debuggers and sandboxes).
printf '#include <stdlib.h>\nvoid* volatile kept;\nint main(void) { kept = malloc(7); kept = 0; return 0; }\n' \
  > "$build/leak_canary.c"
cc -fsanitize=address -g "$build/leak_canary.c" -o "$build/leak_canary"
if "$build/leak_canary" 2>"$build/leak_canary.log" || ! grep -q "LeakSanitizer: detected memory leaks" "$build/leak_canary.log"; then
  echo "LeakSanitizer does not report leaks on this machine" >&2
  exit 1
fi
# The preset carries the sanitizer options.
ctest --preset checking -j "$(uidata_jobs)"
