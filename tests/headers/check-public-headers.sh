#!/usr/bin/env bash
# Checks the classes of the public headers as cl.exe reads them, where no
# cl.exe is at hand: clang-query finds in the AST of each source (a file that
# includes one public header, compiled as the build compiles it) the classes
# that break a rule of public-headers.query; this script keeps the matches in
# the headers under INCLUDE_DIR and drops those where the header suppresses
# the warning around the match (#pragma warning(push), disable: N, pop), the
# one thing the AST does not hold. clang-cl itself has no C4251 or C4275.
#
#   check-public-headers.sh CLANG_QUERY BUILD_DIR INCLUDE_DIR [--expect FILE] SOURCE...
#
# BUILD_DIR holds compile_commands.json with the sources' commands. Prints
# one line per finding, "HEADER:LINE: RULE: what is wrong", HEADER relative to
# INCLUDE_DIR; exit 0 when there is none, 1 when there are, 2 when the check
# cannot run. With --expect, the findings must be the lines of FILE instead
# (exit 0 when they are, 1 with the difference): the check's own test, on
# headers made to break every rule.
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "usage: check-public-headers.sh CLANG_QUERY BUILD_DIR INCLUDE_DIR [--expect FILE] SOURCE..." >&2
  exit 2
fi
clang_query=$1 build_dir=$2 include_dir=${3%/}
shift 3
expect=""
if [ "$1" = "--expect" ]; then
  expect=$2
  shift 2
fi
here=$(dirname "$0")

matches=$(mktemp)
trap 'rm -f "$matches"' EXIT
if ! "$clang_query" -p "$build_dir" -f "$here/public-headers.query" "$@" >"$matches" 2>&1; then
  cat "$matches" >&2
  echo "clang-query could not read the sources" >&2
  exit 2
fi

# True when warning CODE is disabled at line LINE of FILE.
suppressed() {
  awk -v line="$2" -v code="$3" '
    function codes_of(text) { sub(/^[^:]*:/, "", text); sub(/\).*/, "", text); return " " text " " }
    NR == line { exit !(disabled[depth] ~ (" " code " ")) }
    /^[ \t]*#[ \t]*pragma[ \t]+warning[ \t]*\([ \t]*push/ { disabled[depth + 1] = disabled[depth]; depth++ }
    /^[ \t]*#[ \t]*pragma[ \t]+warning[ \t]*\([ \t]*pop/ { if (depth > 0) depth-- }
    /^[ \t]*#[ \t]*pragma[ \t]+warning[ \t]*\([ \t]*disable[ \t]*:/ { disabled[depth] = disabled[depth] codes_of($0) }
    END { if (NR < line) exit 1 }
  ' "$1"
}

describe() {
  case $1 in
    C4251) echo "C4251: a member of a class type that is not exported, in an exported class" ;;
    C4275) echo "C4275: an exported class with a base class that is not exported" ;;
    packing) echo "packing: a class outside NORVANE_BASE_LAYOUT_BEGIN/END, laid out with the includer's packing" ;;
  esac
}

# Matches print as "FILE(LINE,COLUMN): note: "RULE" binds here"; each header
# is reached from several sources.
findings=$(
  sed -n 's/^\(.*\)(\([0-9]*\),[0-9]*): note: "\([A-Za-z0-9]*\)" binds here$/\1 \2 \3/p' "$matches" | sort -u |
    while read -r file line rule; do
      case $file in "$include_dir"/*) ;; *) continue ;; esac
      if [ "$rule" != packing ] && suppressed "$file" "$line" "${rule#C}"; then continue; fi
      echo "${file#"$include_dir"/}:$line: $(describe "$rule")"
    done | sort -t: -k1,1 -k2,2n
)

if [ -n "$expect" ]; then
  if ! diff -u --label "$expect (expected)" --label "findings" "$expect" <(printf '%s\n' "$findings" | sed '/^$/d'); then
    echo "The check did not find what the headers of $include_dir break." >&2
    exit 1
  fi
  echo "Every broken rule found, nothing else."
  exit 0
fi
if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "The public headers break what a consumer of cl.exe with /W4 /WX needs: suppress the warning" >&2
  echo "around the member (#pragma warning(push), disable: N, pop under _MSC_VER) or put the class" >&2
  echo "between NORVANE_BASE_LAYOUT_BEGIN and NORVANE_BASE_LAYOUT_END." >&2
  exit 1
fi
echo "Public headers as cl.exe reads them: no C4251, no C4275, every class with the kit's packing."
