#!/usr/bin/env bash
# The checking configuration: every test against a Lua 5.1 compiled from
# Debian's source package with Lua's C API checks (LUA_USE_APICHECK) and, like
# everything else in the build, AddressSanitizer and UndefinedBehaviorSanitizer.
# A push past the Lua stack, a bad stack index or any other misuse of the C API
# then aborts the test that made it; the system's Lua would let it pass.
# Leak detection is on, and nothing is suppressed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(uidata_root)
build="$root/build/checking"
uidata_require "${UIDATA_BUILD_PACKAGES[@]}"
uidata_fetch_source lua5.1 "$root/build/sources/lua5.1"

echo "== checking build =="
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUIDATA_WERROR=ON \
  -DUIDATA_LUA_SOURCE_DIR="$root/build/sources/lua5.1" -DUIDATA_LUA_APICHECK=ON \
  -DUIDATA_SANITIZE=address,undefined
cmake --build "$build" -j "$(uidata_jobs)"

echo "== checking tests =="
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
unset LSAN_OPTIONS

# A leak must fail a test here: make sure the leak checker works on this
# machine (it stops working silently under some debuggers and sandboxes).
printf '#include <stdlib.h>\nvoid* volatile kept;\nint main(void) { kept = malloc(7); kept = 0; return 0; }\n' \
  > "$build/leak_canary.c"
cc -fsanitize=address -g "$build/leak_canary.c" -o "$build/leak_canary"
if "$build/leak_canary" 2>"$build/leak_canary.log" || ! grep -q "LeakSanitizer: detected memory leaks" "$build/leak_canary.log"; then
  echo "LeakSanitizer does not report leaks on this machine" >&2
  exit 1
fi
ctest --test-dir "$build" --output-on-failure -j "$(uidata_jobs)"
