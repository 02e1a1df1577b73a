#!/usr/bin/env bash
# The kit as its users meet it. Packs the build tree BUILD with cpack, unpacks
# the package, and builds out of tree against the unpacked kit what an author
# or a host integrator would:
#   - the two module templates of share/uidata_plugin/templates, copied as
#     they are, and run from a copy of its host-folder template (its
#     configuration and wiring);
#   - the host of the integrators' guide, from the guide that the kit installs;
#   - the plug-in module in plugin/, with pkg-config (uidata_plugin-module);
#   - the example plug-ins of the source tree (examples/plugins);
#   - a module without UIDATA_EXPORT (noexport/), which uidata_add_module and
#     the pkg-config route's export check must refuse.
# It checks that the package's CMake and .pc files name nothing outside the
# kit; for the Microsoft-ABI kit, that they name no runtime library, that its
# archives ask for no default library but Visual C++'s and define nothing
# that the runtime's libraries define, and that the projects linked with the
# default libraries of the toolchain's lib/x86 and nothing else.
# Then it runs that host in a copy of the kit's bin/ folder with the templates
# and the plug-in module, named by bare file names, and on Linux the kit's uidata-host
# with the two sub-plugins.
#
# Usage: kit_test.sh BUILD CXX FLAGS [RUNNER...]
#   CXX     the build's compiler; FLAGS extra compile and link flags (sanitizers)
#   RUNNER  the command that runs the Windows kit's programs (Wine); with it,
#           BUILD is a Windows build and the kit's toolchain file builds for it
#   UIDATA_MSVC_STL_DIR (environment) Microsoft's C++ library, for the kit of
#           the Microsoft-ABI build; UIDATA_LLVM_SUFFIX the suffix of its
#           LLVM tools' names
set -euo pipefail
build=$1 cxx=$2 flags=$3
shift 3
runner=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sources=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows() { [ ${#runner[@]} -gt 0 ]; }
llvm=${UIDATA_LLVM_SUFFIX-}  # the suffix of the LLVM tools' names (-14)
# The Microsoft-ABI build's kit (clang-cl), once unpacked.
msvc() { windows && [ -f "$kit/share/uidata_plugin/toolchain-clang-cl-i686.cmake" ]; }

fail() { echo "FAILED: $*"; echo "--- output:"; cat "$work/output"; exit 1; }
# step WHAT COMMAND...: runs COMMAND with its output in $work/output.
step() {
  local what=$1
  shift
  "$@" >"$work/output" 2>&1 || fail "$what"
}

step "cpack" cpack --config "$build/CPackConfig.cmake" -B "$work/package"
mkdir "$work/unpacked"
if windows; then
  step "unpack the zip" cmake -E chdir "$work/unpacked" cmake -E tar xf "$(echo "$work"/package/*.zip)"
  kit=$(echo "$work"/unpacked/*)  # the zip's one top folder
  module=.dll program=.exe
  # The kit of the MinGW build or of the Microsoft-ABI one (clang-cl, with
  # the copy of Microsoft's library that UIDATA_MSVC_STL_DIR names).
  if msvc; then
    configure=(-DCMAKE_TOOLCHAIN_FILE="$kit/share/uidata_plugin/toolchain-clang-cl-i686.cmake"
      -DUIDATA_MSVC_STL_DIR="$UIDATA_MSVC_STL_DIR")
  else
    configure=(-DCMAKE_TOOLCHAIN_FILE="$kit/share/uidata_plugin/toolchain-mingw-i686.cmake")
  fi
  configure+=(-Duidata_plugin_DIR="$kit/lib/cmake/uidata_plugin")
  export PKG_CONFIG_LIBDIR="$kit/lib/pkgconfig"  # the kit's files only, none of the build machine's
else
  step "unpack the .deb" dpkg-deb -x "$(echo "$work"/package/*.deb)" "$work/unpacked"
  kit=$work/unpacked/opt/uidata_plugin
  module=.so program=""
  configure=(-DCMAKE_PREFIX_PATH="$kit" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags"
    -DCMAKE_MODULE_LINKER_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags")
  export PKG_CONFIG_PATH="$kit/lib/pkgconfig"
fi
# The kit's headers are the source tree's include/, no more and no less
# (third-party headers that a Windows kit bundles aside).
(cd "$sources/include" && find . -type f | sort) >"$work/headers-expected"
(cd "$kit/include" && find uidata_plugin norvane_base -type f -name '*.h' | sed 's|^|./|' | sort) >"$work/headers"
(cd "$kit/include" && find . -maxdepth 1 -mindepth 1 | sort) >"$work/header-folders"
if ! diff "$work/headers-expected" "$work/headers" >"$work/output" \
  || grep -qvxE '\./(uidata_plugin|norvane_base|json|lua5\.1)' "$work/header-folders"; then
  cat "$work/header-folders" >>"$work/output"
  fail "the kit's headers are not the source tree's include/"
fi

# The host folder: a copy of the kit's bin/ beside it, as the integrators'
# guide advises, so that the kit's example configuration stays as it is.
bin=$kit/my-host
cp -r "$kit/bin" "$bin"

# build_project NAME SOURCE-DIR: an author's CMake project, built in $work/NAME.
build_project() {
  step "configure $1" cmake -S "$2" -B "$work/$1" "${configure[@]}"
  step "build $1" cmake --build "$work/$1"
}

cp -r "$kit/share/uidata_plugin/templates" "$work/templates"
build_project subplugin "$work/templates/subplugin"
if msvc; then
  # The toolchain built its stand-in for Visual C++'s lib/x86 in the first
  # project; the others link with that one, as with one Visual C++ installation.
  libraries=$work/subplugin/msvc-libraries/lib/x86
  configure+=(-DUIDATA_MSVC_LIB_DIR="$libraries")
fi
build_project child "$work/templates/child"
if msvc; then
  # The other Windows kit's compiler against this kit is refused where the
  # package is found, with the kit it needs, rather than failing to link.
  cmake -S "$work/templates/child" -B "$work/other-abi" -DCMAKE_TOOLCHAIN_FILE="$sources/cmake/toolchain-mingw-i686.cmake" \
    -Duidata_plugin_DIR="$kit/lib/cmake/uidata_plugin" >"$work/output" 2>&1 && fail "a MinGW project found the kit"
  tr -s ' \n' '  ' <"$work/output" | grep -q "this kit is built for the Microsoft C++ ABI, and this project's compiler .* \
builds for the MinGW C++ ABI: use the kit built for that" || fail "no word of the C++ ABI for a MinGW project"
fi
build_project examples "$sources/examples/plugins"

# refused WHAT COMMAND...: COMMAND must fail, saying how to export the entry point.
refused() {
  local what=$1
  shift
  if "$@" >"$work/output" 2>&1 || ! grep -q "declare it with UIDATA_EXPORT" "$work/output"; then
    fail "$what"
  fi
}
# The module is deleted, so the next build tries again and fails again.
step "configure noexport" cmake -S "$here/noexport" -B "$work/noexport" "${configure[@]}"
for attempt in first second; do
  refused "the $attempt build of a module without UIDATA_EXPORT" cmake --build "$work/noexport"
done

[ -s "$kit/share/doc/uidata_plugin/example-routes.svg" ] || { echo "FAILED: the kit holds no route picture"; exit 1; }
if windows && ! msvc; then
  # The C++ runtime's DLLs that the kit ships go with their licences.
  for package in gcc-mingw-w64-i686-posix-runtime mingw-w64-i686-dev; do
    [ -s "$kit/share/doc/uidata_plugin/$package-copyright" ] || { echo "FAILED: no licence of $package"; exit 1; }
  done
fi

# The guide's host: each file is the code block whose fence names it.
guide=$kit/share/doc/uidata_plugin/host-integrators.md
mkdir "$work/host-source"
for file in host.cpp CMakeLists.txt; do
  awk -v name="$file" '/^```/ { inside = ($0 ~ (" " name "$")); next } inside' "$guide" >"$work/host-source/$file"
  [ -s "$work/host-source/$file" ] || { echo "FAILED: the guide shows no $file"; exit 1; }
done
build_project host "$work/host-source"

if msvc; then
  # pkg-config's flags are GCC's: a Microsoft-ABI module is built with the
  # CMake package, as uidata_add_module builds it (and checks its exports).
  mkdir "$work/kit-plugin-source"
  cp "$here/plugin/kit_plugin.cpp" "$work/kit-plugin-source/"
  cat >"$work/kit-plugin-source/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(kit_plugin CXX)
find_package(uidata_plugin CONFIG REQUIRED)
uidata_add_module(kit_plugin kit_plugin.cpp)
CMAKE
  build_project kit-plugin "$work/kit-plugin-source"
  cp "$work/kit-plugin/kit_plugin$module" "$work/kit_plugin$module"
else
  # shellcheck disable=SC2046,SC2086  # the flags are word lists
  pkg_module() {  # pkg_module SOURCE MODULE: a module built with uidata_plugin-module's flags
    "$cxx" -std=c++17 $flags -o "$2" "$1" $(pkg-config --cflags --libs uidata_plugin-module)
  }
  step "build with pkg-config" pkg_module "$here/plugin/kit_plugin.cpp" "$work/kit_plugin$module"
  # The pkg-config route's export check: the entry point alone passes, the
  # module without UIDATA_EXPORT does not.
  exports_check=$(pkg-config --variable=exports_check uidata_plugin-module)
  step "the pkg-config module's exports" cmake -DMODULE="$work/kit_plugin$module" -P "$exports_check"
  step "build without UIDATA_EXPORT with pkg-config" \
    pkg_module "$here/noexport/noexport_subplugin.cpp" "$work/noexport_pc$module"
  refused "the export check passed a module without UIDATA_EXPORT" cmake -DMODULE="$work/noexport_pc$module" -P "$exports_check"
fi
if ! windows; then
  # uidata_plugin-module links as uidata_add_module does: no module with an
  # undefined symbol.
  printf 'void Missing();\nextern "C" void CallsMissing() { Missing(); }\n' >"$work/unresolved.cpp"
  if pkg_module "$work/unresolved.cpp" "$work/unresolved.so" >"$work/output" 2>&1 \
    || ! grep -q "undefined reference" "$work/output"; then
    fail "a pkg-config module with an undefined symbol linked"
  fi
fi

# The package's CMake files and .pc files name nothing outside the kit; the
# Microsoft-ABI kit's name no runtime library either (Visual C++ brings its
# own), and its archives ask only for the default libraries that any Visual
# C++ object names.
package_files=("$kit"/lib/cmake/uidata_plugin/uidata_plugin-targets*.cmake "$kit"/lib/pkgconfig/*.pc)
if grep -nE '(^|[[:space:]";=(])(/|[A-Za-z]:[/\\])[[:alnum:]_.-]' "${package_files[@]}" >"$work/output"; then
  fail "the package names files outside the kit"
fi
if msvc; then
  runtime='msvcrt|msvcprt|oldnames|vcruntime|ucrtbase|msvcp140|kernel32|ntdll|msvc_runtime'
  if grep -niE "$runtime" "${package_files[@]}" >"$work/output"; then
    fail "the package names a runtime library"
  fi
  # What the consumers linked: their objects, the kit's libraries and the
  # default libraries, nothing named besides but the Windows import library
  # that CMake adds for Visual C++ (kernel32.lib, last).
  find "$work" -name link.txt -not -path '*/msvc-libraries/build/*' -exec sed -E 's/ kernel32\.lib *$//' {} + \
    | grep -iE "/nodefaultlib|[^ ]*($runtime)[^ ]*\.(lib|a)( |$)" >"$work/output" \
    && fail "a consumer named a runtime library or refused the default ones"
  (cd "$libraries" && ls) >"$work/output"
  diff <(printf '%s\n' kernel32.lib msvcprt.lib msvcrt.lib oldnames.lib) "$work/output" >/dev/null \
    || fail "the toolchain's lib/x86 does not hold Visual C++'s libraries"
  llvm-readobj"$llvm" --coff-directives "$kit"/lib/*.lib | grep -oiE '/defaultlib:[^ ]+' | sort -u >"$work/output"
  if grep -qviE '^/defaultlib:"?(msvcrt|msvcprt|oldnames)(\.lib)?"?$' "$work/output"; then
    fail "an archive of the kit names a default library that Visual C++ objects do not"
  fi
  # No archive of the kit defines what the runtime's libraries define, but
  # for the inline functions that both may hold (the linker keeps one).
  definitions() { llvm-readobj"$llvm" --symbols "$@" | awk -f "$here/definitions.awk" | LC_ALL=C sort -u; }
  LC_ALL=C join <(definitions "$libraries"/*.lib) <(definitions "$kit"/lib/*.lib) \
    | awk '$2 == "sole" || $3 == "sole"' >"$work/output"
  [ ! -s "$work/output" ] || fail "an archive of the kit defines what Visual C++'s runtime libraries define"
fi

# The configuration names the sub-plugin modules in $bin by bare file names,
# which mean the module beside the host on either system.
cp "$work/subplugin/my_subplugin$module" "$work/child/my_panel$module" "$work/host/host$program" "$bin/"
cp "$work/kit_plugin$module" "$bin/kit_pkgconfig$module"
config=$bin/LuaInterface/plugin/uidataplugins.lua
# write_config DEFAULTS ORDER [CUSTOMS]: the host folder's configuration, with
# the two sub-plugins and CUSTOMS (", name = path ...").
write_config() {
  cat >"$config" <<LUA
function GetDefaultPlugins() return { $1 } end
function GetCustomPlugins()
  return { my_subplugin = [[my_subplugin$module]], kit_pkgconfig = [[kit_pkgconfig$module]] ${3-} }
end
function SetPluginsOrder() return { $2 } end
LUA
}

# expect WHAT FILE LINES...: FILE holds exactly LINES (Wine's line ends aside).
expect() {
  local what=$1 file=$2
  shift 2
  if ! diff <(printf '%s\n' "$@") <(tr -d '\r' <"$file") >"$work/diff"; then
    echo "FAILED: $what"; cat "$work/diff"; echo "--- standard error:"; cat "$work/stderr"; exit 1
  fi
}

write_config "my_panel = true" "my_panel = 1, my_subplugin = 2, kit_pkgconfig = 3"
status=0
"${runner[@]}" "$bin/host$program" method-my-own method-process-request kit_pkgconfig:method-kit \
  kit_pkgconfig:method-kit-throw \
  >"$work/stdout" 2>"$work/stderr" || status=$?
expect "the guide's host: what the plug-ins did" "$work/stdout" \
  "my_panel: initialised" \
  "my_subplugin got method-plugin-init for 600000" \
  "host: method-plugin-init done, seen by my_subplugin" \
  "my_panel: method-my-own for 600000, asks quote_server" \
  "host: uidata_plugin_uidatamgr sends method-query-quote to quote_server" \
  "my_subplugin got method-my-own for 600000" \
  "host: method-my-own done, seen by my_subplugin" \
  "my_panel: process request for 600000" \
  "my_subplugin got method-process-request for 600000" \
  "host: method-process-request done, seen by my_subplugin" \
  "kit plug-in kit_pkgconfig got method-kit with a QueueTaskItem holding 600000" \
  "host: method-kit done, seen by "
expect "the guide's host: the exception reached it" "$work/stderr" \
  "host: method-kit-throw: a plug-in threw: kit plug-in kit_pkgconfig refuses method-kit-throw"
[ "$status" -eq 1 ] || { echo "FAILED: the guide's host ended with $status, not 1"; exit 1; }

if ! windows; then
  # The kit's uidata-host with its example wiring; it enables none of its children here.
  write_config "" "my_subplugin = 1, kit_pkgconfig = 2"
  step "uidata-host --check found a problem" "$bin/uidata-host" --check
  grep -q "my_subplugin: .*: loaded, handler ready" "$work/output" || fail "--check: my_subplugin not loaded"
  grep -q "kit_pkgconfig: .*: loaded, handler ready" "$work/output" || fail "--check: kit_pkgconfig not loaded"
  printf '%s\n' \
    '{"_SPECIFY_PLUGIN": "my_subplugin", "_CALL_METHOD": "method-kit", "_TASKITEM_DATA": {"symbol": "600000"}}' \
    '{"_SPECIFY_PLUGIN": "kit_pkgconfig", "_CALL_METHOD": "method-kit", "_TASKITEM_DATA": {"symbol": "600036"}}' \
    >"$work/requests"
  step "uidata-host" "$bin/uidata-host" "$work/requests"
  grep -qx "  | my_subplugin got method-kit for 600000" "$work/output" || fail "my_subplugin received nothing"
  grep -qx "  | kit plug-in kit_pkgconfig got method-kit with a QueueTaskItem holding 600036" "$work/output" \
    || fail "kit_pkgconfig received nothing"
  # A module without the export: uidata-host says how to export it.
  cp "$work/noexport_pc.so" "$bin/"
  write_config "" "my_subplugin = 1, kit_pkgconfig = 2" ", forgot_export = [[noexport_pc.so]]"
  if "$bin/uidata-host" --check >"$work/output" 2>&1 \
    || ! grep -q "'forgot_export': .*no export createsubplugin: .*declared with UIDATA_EXPORT" "$work/output"; then
    fail "--check: no hint for the module without UIDATA_EXPORT"
  fi
fi
# The author's own flow: the two templates as they were built, in a copy of
# the kit's host-folder template with its configuration and wiring, and the
# kit's uidata-host run against it; nothing copied into the kit, nothing renamed.
author=$work/author
cp -r "$kit/share/uidata_plugin/templates/host-folder" "$author"
cp "$work/subplugin/my_subplugin$module" "$work/child/my_panel$module" "$author/"
wiring=(--wiring "$author/my.wiring")
step "uidata-host --check on the author's folder" "${runner[@]}" "$bin/uidata-host$program" --check "$author" "${wiring[@]}"
tr -d '\r' <"$work/output" >"$work/check"
grep -qx "  method-my-own: my_panel, my_subplugin" "$work/check" || fail "--check: no route of the author's method"
grep -qx "nothing is dropped" "$work/check" || fail "--check: the author's set-up drops something"
step "uidata-host --check --format=dot" "${runner[@]}" "$bin/uidata-host$program" --check "$author" --format=dot "${wiring[@]}"
grep -q "my_subplugin" "$work/output" || fail "--format=dot: no my_subplugin"
if command -v dot >/dev/null; then
  step "dot reads the graph" dot -Tsvg -o "$work/routes.svg" "$work/output"
fi
printf '%s\n' '{"_CALL_METHOD": "method-my-own", "_TASKITEM_DATA": {"symbol": "600000"}}' >"$work/own-requests"
step "uidata-host --host-dir on the author's folder" \
  "${runner[@]}" "$bin/uidata-host$program" --host-dir "$author" --timing "${wiring[@]}" "$work/own-requests"
tr -d '\r' <"$work/output" >"$work/run"
grep -q "my_panel: method-my-own for 600000" "$work/run" || fail "--host-dir: my_panel received nothing"
grep -q "my_subplugin got method-my-own for 600000" "$work/run" || fail "--host-dir: my_subplugin received nothing"
for plugin in my_panel my_subplugin; do
  grep -qE "^  $plugin +1 " "$work/run" || fail "--timing: no line for $plugin"
done

if ! windows; then
  # A bare name means the module in the host folder, not one in the current
  # directory, also in the staged run, whatever the library path was before
  # (unset: the staged run's own entries must leave no empty one).
  mkdir -p "$work/stray/LuaInterface/plugin" "$work/elsewhere"
  printf '%s\n' 'function GetDefaultPlugins() return {} end' \
    'function GetCustomPlugins() return { stray = "stray.so" } end' 'function SetPluginsOrder() return {} end' \
    >"$work/stray/LuaInterface/plugin/uidataplugins.lua"
  cp "$work/subplugin/my_subplugin.so" "$work/elsewhere/stray.so"
  (cd "$work/elsewhere" && env -u LD_LIBRARY_PATH "$bin/uidata-host" --check "$work/stray") >"$work/output" 2>&1 || true
  grep -q "^dropped: custom plug-in 'stray': stray.so: the module cannot be loaded: file not found beside" \
    "$work/output" || fail "--check loaded a module of the current directory"
fi

echo "kit: packed, unpacked, built out of tree and run"
