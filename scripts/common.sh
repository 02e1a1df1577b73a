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
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages that building the module and the demo host needs.
UIDATA_RUN_PACKAGES=(cmake make g++ pkg-config liblua5.1-0-dev libjsoncpp-dev)
# The packages that building and testing on Linux needs: graphviz renders the
# picture of the example routes and checks uidata-host's Graphviz output; the
# last three are for the benchmarks (Google Benchmark, boost::signals2 and
# lua-cjson as peers); lua-cjson serves the differential tests of tests/robust too.
UIDATA_BUILD_PACKAGES=("${UIDATA_RUN_PACKAGES[@]}" libgtest-dev libgmock-dev graphviz libbenchmark-dev libboost-dev lua-cjson)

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
  $sudo apt-get update -qq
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
