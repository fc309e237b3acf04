#!/usr/bin/env bash
# The Debian package as a user gets it: packs it as `--target package` does,
# checks its Depends, installs it with dpkg (as root; otherwise unpacks it
# into a folder), and uses the installed files: the tool finds the plug-in in
# lib/zonepricer/ on its own, prices the README's call with the installed
# example, speaks Russian from the installed catalogue, and the man page
# renders.
# Usage: deb_test.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail
cpack="$1"; config="$2"; version="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/zp-deb.XXXXXX")"
installed=0
cleanup() {
  [ "$installed" = 1 ] && dpkg -P zonepricer >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

"$cpack" -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb="$(ls "$work"/out/zonepricer_"$version"_*.deb)"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for needed in libqt6widgets6 libstdc++6; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed"
done

if [ "$(id -u)" = 0 ] &&
   ! dpkg-query -W -f='${Status}' zonepricer 2>/dev/null | grep -q "ok installed"; then
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; exit 1; }
  installed=1
  root=""
else
  echo "not root, or a zonepricer package is installed already: unpacking instead of installing"
  dpkg-deb -x "$deb" "$work/root"
  root="$work/root"
fi

tool="$root/usr/bin/zonepricer"
examples="$root/usr/share/doc/zonepricer/examples"
for file in "$tool" "$root/usr/lib/zonepricer/ZonePricer.so" \
            "$root/usr/lib/zonepricer/ZonePricerDialog.so" "$root/usr/lib/zonepricer/zonepricer-dialog" \
            "$examples/ZonePricer.ini" \
            "$examples/calls.csv" "$root/usr/share/man/man1/zonepricer.1.gz" \
            "$root/usr/share/locale/ru/LC_MESSAGES/zonepricer.mo"; do
  [ -f "$file" ] || fail "not installed: ${file#"$root"}"
done

# The example writes its decimals with a point.
cost="$(cd / && LC_ALL=C.UTF-8 "$tool" call --settings "$examples" --date 2023-03-15 \
          --start 08:00:00 --duration 61 --zone 1.5)" || fail "zonepricer call failed"
[ "$cost" = 2.00 ] || fail "zonepricer call printed \"$cost\", expected 2.00"
LC_ALL=C.UTF-8 "$tool" check --settings "$examples" >/dev/null || fail "zonepricer check: exit $?"

# Russian when the user asks for it, by LANGUAGE alone or by the locale.
said="$(cd / && env -u LANG -u LC_ALL -u LC_MESSAGES LANGUAGE=ru "$tool" prcie 2>&1)" || true
[ "$said" = "zonepricer: неизвестная команда «prcie»; может быть, «price»?" ] ||
  fail "LANGUAGE=ru zonepricer prcie said: $said"
said="$(cd / && LC_ALL=ru_RU.UTF-8 "$tool" check --settings "$examples/none" 2>&1 >/dev/null)" || true
grep -q "нет такого файла" <<<"$said" || fail "LC_ALL=ru_RU.UTF-8 zonepricer check said: $said"

page="$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/zonepricer.1.gz" 2>&1)" ||
  fail "man -l: $page"
grep -Eq "zonepricer +- price telephone calls" <<<"$page" || fail "the man page lacks its NAME line"
grep -q "ZonePricer $version" <<<"$page" || fail "the man page does not give version $version"
grep -q "The output or the save failed" <<<"$page" || fail "the man page lacks exit status 3"

[ "$status" = 0 ] && echo "PASS"
exit "$status"
