#!/usr/bin/env bash
# The Debian package as a user gets it, tested without installing it: packs
# it as `--target package` does, checks its control fields and its file list
# (dpkg-deb --info, --contents), checks its maintainer scripts with lintian,
# unpacks it (dpkg-deb -x) into the test's own folder and uses the files
# there: the tool finds the plug-in in lib/zonepricer/ beside it, prices the
# README's call with the packed example, speaks Russian from the packed
# catalogue, and the man page renders. Nothing outside the test's folder
# changes, so any number of runs may go on at once.
# Usage: deb_test.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail
cpack="$1"; config="$2"; version="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/zp-deb.XXXXXX")"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

"$cpack" -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb="$(ls "$work"/out/zonepricer_"$version"_*.deb)"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = zonepricer ] || fail "Package is not zonepricer"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for needed in libqt6widgets6 libstdc++6 libxcb1; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed"
done
dpkg-deb --info "$deb" >"$work/info" || fail "dpkg-deb --info"
grep -E " bytes, +[0-9]+ lines" "$work/info" || true

# The file list: what the README says is installed, owned by root, with
# the modes a user's system gets.
dpkg-deb --contents "$deb" >"$work/contents" || fail "dpkg-deb --contents"
for entry in "-rwxr-xr-x ./usr/bin/zonepricer" \
             "-rw-r--r-- ./usr/lib/zonepricer/ZonePricer.so" \
             "-rw-r--r-- ./usr/lib/zonepricer/ZonePricerDialog.so" \
             "-rwxr-xr-x ./usr/lib/zonepricer/zonepricer-dialog" \
             "-rw-r--r-- ./usr/share/doc/zonepricer/examples/ZonePricer.ini" \
             "-rw-r--r-- ./usr/share/doc/zonepricer/examples/calls.csv" \
             "-rw-r--r-- ./usr/share/locale/ru/LC_MESSAGES/zonepricer.mo"; do
  mode="${entry%% *}" path="${entry#* }"
  awk -v mode="$mode" -v path="$path" '$1 == mode && $2 == "root/root" && $6 == path {found = 1}
       END {exit !found}' "$work/contents" || fail "not packed as $mode root/root: $path"
done
grep -Eq " \./usr/share/man/man1/zonepricer\.1(\.gz)?$" "$work/contents" ||
  fail "not packed: the man page zonepricer(1)"

# Maintainer scripts: the checks of lintian that concern them, whatever
# scripts the package has (none, today). Its other findings are the
# package's metadata, not what runs on the user's system.
lintian_checks=scripts,script/syntax,shell/non-posix/bash-centric,triggers
for check in adduser ancient-version diversion dpkg-statoverride empty generated helper/dpkg \
             killall ldconfig mknod systemctl temporary-files; do
  lintian_checks="$lintian_checks,maintainer-scripts/$check"
done
if ! TMPDIR="$work" lintian --fail-on error,warning -C "$lintian_checks" "$deb" \
       >"$work/lintian.log" 2>&1; then
  grep -v "running with root privileges" "$work/lintian.log"
  fail "lintian on the maintainer scripts"
fi

# The files, unpacked as dpkg would install them.
root="$work/root"
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x"; exit 1; }
tool="$root/usr/bin/zonepricer"
plugins="$root/usr/lib/zonepricer"
examples="$root/usr/share/doc/zonepricer/examples"
page="$(ls "$root"/usr/share/man/man1/zonepricer.1*)"
for file in "$tool" "$plugins/ZonePricer.so" "$plugins/ZonePricerDialog.so" \
            "$plugins/zonepricer-dialog" "$examples/ZonePricer.ini" "$examples/calls.csv" "$page" \
            "$root/usr/share/locale/ru/LC_MESSAGES/zonepricer.mo"; do
  [ -f "$file" ] || fail "not unpacked: ${file#"$root"}"
done
if ldd "$plugins/ZonePricerDialog.so" | grep "not found"; then
  fail "the dialog module needs libraries the system lacks"
fi

# The tool loads the plug-in beside it, as a host does: the unpacked one in
# ../lib/zonepricer/, since the unpacked bin/ holds the tool alone. The
# example writes its decimals with a point.
cost="$(cd / && LC_ALL=C.UTF-8 "$tool" call --settings "$examples" --date 2023-03-15 \
          --start 08:00:00 --duration 61 --zone 1.5)" || fail "zonepricer call failed"
[ "$cost" = 2.00 ] || fail "zonepricer call printed \"$cost\", expected 2.00"
(cd / && LC_ALL=C.UTF-8 "$tool" call --settings "$examples" --plugin "$plugins/ZonePricer.so" \
   --date 2023-03-15 --start 08:00:00 --duration 61 --zone 1.5 >/dev/null) ||
  fail "zonepricer call --plugin $plugins/ZonePricer.so failed"
mv "$plugins/ZonePricer.so" "$plugins/ZonePricer.so.away"
if (cd / && LC_ALL=C.UTF-8 "$tool" call --settings "$examples" --date 2023-03-15 \
      --start 08:00:00 --duration 61 --zone 1.5 >/dev/null 2>&1); then
  fail "zonepricer call priced without the unpacked plug-in: it loaded another one"
fi
mv "$plugins/ZonePricer.so.away" "$plugins/ZonePricer.so"
LC_ALL=C.UTF-8 "$tool" check --settings "$examples" >/dev/null || fail "zonepricer check: exit $?"
LC_ALL=C.UTF-8 "$tool" price --settings "$examples" "$examples/calls.csv" >"$work/priced.csv" \
  2>/dev/null || fail "zonepricer price on the example calls: exit $?"
[ "$(head -n 1 "$work/priced.csv")" = "$(head -n 1 "$examples/calls.csv"),cost" ] ||
  fail "zonepricer price: the header lacks its cost column"

# Russian when the user asks for it, by LANGUAGE alone or by the locale.
said="$(cd / && env -u LANG -u LC_ALL -u LC_MESSAGES LANGUAGE=ru "$tool" prcie 2>&1)" || true
[ "$said" = "zonepricer: неизвестная команда «prcie»; может быть, «price»?" ] ||
  fail "LANGUAGE=ru zonepricer prcie said: $said"
said="$(cd / && LC_ALL=ru_RU.UTF-8 "$tool" check --settings "$examples/none" 2>&1 >/dev/null)" || true
grep -q "нет такого файла" <<<"$said" || fail "LC_ALL=ru_RU.UTF-8 zonepricer check said: $said"

text="$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>&1)" || fail "man -l: $text"
grep -Eq "zonepricer +- price telephone calls" <<<"$text" || fail "the man page lacks its NAME line"
grep -q "ZonePricer $version" <<<"$text" || fail "the man page does not give version $version"
grep -q "The output or the save failed" <<<"$text" || fail "the man page lacks exit status 3"

[ "$status" = 0 ] && echo "PASS"
exit "$status"
