# shellcheck shell=bash
# What the benchmark scripts share; sourced by bash scripts under bench/.
# Sets root (the source tree) and gives the script a work folder of its own,
# $work, removed when it exits (the script's exit trap).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# built BUILD [PROGRAM...] [-- OPTION...]: builds BUILD with scripts/build.sh
# (given the OPTIONs) unless bin/zonepricer and every bin/PROGRAM are there.
built() {
  local build="$1" missing=false
  shift
  [ -x "$build/bin/zonepricer" ] || missing=true
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    [ -x "$build/bin/$1" ] || missing=true
    shift
  done
  [ $# -eq 0 ] || shift
  if $missing; then
    "$root/scripts/build.sh" "$build" "$@" >/dev/null
  fi
}

# needs PROGRAM PACKAGE: ends the script (status 2) when PROGRAM, a name or
# a path, is not there to run, naming the Debian package that installs it.
needs() {
  command -v "$1" >/dev/null || {
    echo "$(basename "$0"): $1 is missing (Debian package $2)" >&2
    exit 2
  }
}
