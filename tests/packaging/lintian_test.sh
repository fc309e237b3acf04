#!/usr/bin/env bash
# The Debian package as Debian's own checker sees it: packs it as `--target
# package` does and runs lintian on it, which must report no error and no
# warning (the package carries no overrides). Skipped (77) where lintian is
# not installed; scripts/setup.sh installs it.
# Usage: lintian_test.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail
cpack="$1"; config="$2"; version="$3"
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zp-lintian.XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb="$(ls "$work"/out/zonepricer_"$version"_*.deb)"
# Every check lintian has, no profile's overrides; its notes on running as
# root are about this machine, not the package.
if ! TMPDIR="$work" lintian --no-cfg --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  grep -v "running with root privileges" "$work/lintian.log"
  echo "FAIL: lintian reports errors or warnings on $(basename "$deb")"
  exit 1
fi
grep -v "running with root privileges" "$work/lintian.log" || true
# What lintian cannot judge: the changelog's first entry is this version.
first="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/zonepricer/changelog.gz | zcat | head -n 1)"
[[ "$first" == "zonepricer ($version) "* ]] ||
  { echo "FAIL: the changelog's first entry is not $version: $first"; exit 1; }
echo "lintian: no errors, no warnings"
