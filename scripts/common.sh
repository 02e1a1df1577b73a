# Shared by the scripts in this folder: installs what a build needs from
# Debian's packages when it is missing. Source it; it defines functions only.

uidata_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# uidata_require PACKAGE...: installs the packages that are not installed yet.
uidata_require() {
  local missing=()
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

# The packages that building and testing on Linux needs.
UIDATA_BUILD_PACKAGES=(cmake make g++ pkg-config liblua5.1-0-dev libjsoncpp-dev libgtest-dev libgmock-dev)

uidata_jobs() { nproc 2>/dev/null || echo 2; }
