# Shared by the scripts in this folder: installs what a build needs from
# Debian's packages when it is missing. Source it; it defines functions only.

uidata_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# uidata_require PACKAGE...: installs the packages that are not installed yet.
uidata_require() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Waits for another installer's lock instead of failing: builds of two
  # checkouts may install at the same time.
  $sudo apt-get -o DPkg::Lock::Timeout=1200 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=1200 install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages that building the module and the demo host needs (Lua is
# compiled from Debian's source package, which dpkg-dev fetches: uidata_fetch_lua;
# its dpkg-shlibdeps and file find the Linux kit's library dependencies).
UIDATA_RUN_PACKAGES=(cmake make g++ pkg-config dpkg-dev file libjsoncpp-dev)
# The packages that building and testing on Linux needs: graphviz renders the
# picture of the example routes and checks uidata-host's Graphviz output; the
# next three are for the benchmarks (Google Benchmark, boost::signals2 and
# lua-cjson as peers); lua-cjson serves the differential tests of tests/robust
# too; llvm's llvm-dwarfdump reads the ABI layout record (abi/layout.sh).
UIDATA_BUILD_PACKAGES=("${UIDATA_RUN_PACKAGES[@]}" libgtest-dev libgmock-dev graphviz libbenchmark-dev libboost-dev lua-cjson
  llvm)

uidata_jobs() { nproc 2>/dev/null || echo 2; }

# uidata_enable_deb_src: adds source entries for the Debian archive the
# machine already uses, when it has none (apt-get source needs them).
uidata_enable_deb_src() {
  apt-get source --print-uris lua5.1 >/dev/null 2>&1 && return 0
  echo "Enabling the source entries of the Debian archive"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local list=/etc/apt/sources.list.d/uidata-deb-src
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list.sources" >/dev/null
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list | $sudo tee "$list.list" >/dev/null
  fi
  $sudo apt-get -o DPkg::Lock::Timeout=1200 update -qq
}

# uidata_fetch_source PACKAGE DIRECTORY: unpacks Debian's source package
# PACKAGE (its patches applied) as DIRECTORY, unless DIRECTORY exists.
uidata_fetch_source() {
  local package=$1 directory=$2
  [ -d "$directory" ] && return 0
  uidata_require dpkg-dev
  uidata_enable_deb_src
  local download="$directory.download"
  rm -rf "$download"
  mkdir -p "$download"
  (cd "$download" && apt-get source -qq "$package")
  local unpacked
  unpacked=$(find "$download" -mindepth 1 -maxdepth 1 -type d)
  mv "$unpacked" "$directory"
  rm -rf "$download"
}

# uidata_windows_sources BUILD: what a build for 32-bit Windows with
# mingw-w64 in BUILD needs: the toolchain, and Debian's sources of Lua and
# jsoncpp, which it compiles, unpacked where it looks for them; pkg-config,
# with which the kit test builds a module against the Windows kit.
uidata_windows_sources() {
  uidata_require cmake make pkg-config g++-mingw-w64-i686-posix
  uidata_fetch_source lua5.1 "$1/third_party/lua5.1"
  uidata_fetch_source libjsoncpp "$1/third_party/jsoncpp"
}

# uidata_i386_architecture: adds i386 as a foreign architecture, from which
# Wine's 32-bit half comes (wine32:i386, with the runtime DLLs of Windows).
uidata_i386_architecture() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture i386; else sudo dpkg --add-architecture i386; fi
}

# uidata_windows_msvc_sources BUILD: what a build in the Microsoft C++ ABI in
# BUILD needs: the toolchain (uidata_msvc_toolchain), MinGW's g++ for the
# fixture module of the other C++ ABI, Debian's sources of Lua and jsoncpp,
# and Microsoft's C++ library (uidata_msvc_stl).
uidata_windows_msvc_sources() {
  local build=$1
  uidata_msvc_toolchain
  uidata_require g++-mingw-w64-i686-posix
  uidata_fetch_source lua5.1 "$build/third_party/lua5.1"
  uidata_fetch_source libjsoncpp "$build/third_party/jsoncpp"
  uidata_msvc_stl "$build"
}

# uidata_msvc_toolchain: clang-cl, lld-link and the llvm tools (clang-query
# checks the public headers), Wine's headers and runtime DLLs, and
# mingw-w64-i686-dev, whose import library of kernel32 gives the argument
# sizes of its __stdcall functions.
uidata_msvc_toolchain() {
  uidata_i386_architecture
  uidata_require cmake make clang-14 clang-tools-14 lld-14 llvm-14 libwine-dev wine wine32:i386 xz-utils mingw-w64-i686-dev
}

# uidata_msvc_stl BUILD: Microsoft's C++ library, unpacked into
# BUILD/third_party/msvc-stl from msvc-stl-60decd0d.tar.xz in
# ../shared/third_party beside the checkout (or in $UIDATA_THIRD_PARTY).
uidata_msvc_stl() {
  local build=$1 third_party="${UIDATA_THIRD_PARTY:-$(uidata_root)/../shared/third_party}"
  [ -f "$build/third_party/msvc-stl/stl/inc/yvals_core.h" ] && return 0
  if [ ! -f "$third_party/msvc-stl-60decd0d.tar.xz" ]; then
    echo "No $third_party/msvc-stl-60decd0d.tar.xz: set UIDATA_THIRD_PARTY to the folder that holds it" >&2
    return 1
  fi
  echo "== unpacking Microsoft's C++ library =="
  mkdir -p "$build/third_party"
  tar -xJf "$third_party/msvc-stl-60decd0d.tar.xz" -C "$build/third_party"
}

# uidata_wine_prefix: creates the Wine prefix $WINEPREFIX when it is missing.
uidata_wine_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  echo "== creating the Wine prefix =="
  # No Mono or Gecko: console programs need neither, and their installers ask.
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mscoree,mshtml=" wineboot --init
  wineserver --wait
}

# uidata_wine_session: one Wine server of $WINEPREFIX, with Wine's own service
# processes already running, for the rest of the calling shell, which ends it
# on exit: a program that starts them keeps its output pipe open until they
# end, which stalls whoever reads it.
uidata_wine_session() {
  wineserver --kill 2>/dev/null || true  # one left from an interrupted run
  wineserver --wait
  wineserver --persistent
  trap 'wineserver --kill' EXIT
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

# uidata_fetch_lua: unpacks Debian's lua5.1 source package where every Linux
# build compiles it from (build/sources/lua5.1), unless it is there.
uidata_fetch_lua() { uidata_fetch_source lua5.1 "$(uidata_root)/build/sources/lua5.1"; }
