#!/usr/bin/env bash
# The Windows release as an operator gets it: packs the ZIP exactly as
# `--target package` does, unpacks it, and uses it from there under a
# Russian Windows (code page 1251, decimal comma) in a Wine prefix of its own,
# so nothing from the build tree or from other tests' prefix can help.
# Usage: package_test.sh CPACK CPACK_CONFIG RELEASE_HOST OBJDUMP VERSION HAS_TOOL
set -euo pipefail
cpack="$1"; config="$2"; host="$3"; objdump="$4"; version="$5"; has_tool="$6"

work="$(mktemp -d "${TMPDIR:-/tmp}/zp-package.XXXXXX")"
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

"$cpack" -G ZIP --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
zip="$work/out/ZonePricer-$version-win32.zip"
[ -f "$zip" ] || { ls -l "$work/out"; echo "FAIL: no $zip"; exit 1; }
echo "archive: $(basename "$zip"), $(stat -c %s "$zip") bytes"
(cd "$work" && cmake -E tar xf "$zip")
dir="$work/ZonePricer-$version-win32"

expected="README-ru.txt
ZonePricer.dll
ZonePricer.ini
calls.csv
decimal-point/ZonePricer.ini
other-offer/ZonePricer.ini"
[ "$has_tool" = 1 ] &&
  expected="$(printf '%s\nzonepricer.exe\nlocale/ru/LC_MESSAGES/zonepricer.mo' "$expected" | LC_ALL=C sort)"
got="$(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
[ "$got" = "$(LC_ALL=C sort <<<"$expected")" ] || fail "files in the archive:"$'\n'"$got"

# Stripped: no debugging sections left for the operator's copy.
if "$objdump" -h "$dir/ZonePricer.dll" | grep -q '\.debug_'; then fail "ZonePricer.dll is not stripped"; fi
echo "ZonePricer.dll: $(stat -c %s "$dir/ZonePricer.dll") bytes"

# The guide: UTF-8 with a byte order mark and CRLF on every line, as Notepad
# reads it on any code page.
guide="$dir/README-ru.txt"
[ "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the guide has no UTF-8 BOM"
[ "$(grep -c $'\r$' "$guide")" = "$(wc -l <"$guide")" ] || fail "the guide has lines without CRLF"
grep -q "ZonePricer $version" "$guide" || fail "the guide does not name version $version"

export WINEPREFIX="$work/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cp "$host" "$work/release_host.exe"
run_host() {  # LOCALE FOLDER: the README's call, 2023-03-15 08:00:00, 61 s, zone 1.5
  LC_ALL="$1" wine "$work/release_host.exe" "$(winepath -w "$dir/ZonePricer.dll")" \
    "$(winepath -w "$2")" 45000 28800 61 1.5 | tr -d '\r'
}
LC_ALL=ru_RU.UTF-8 wineboot -i >/dev/null 2>&1

ru="$(run_host ru_RU.UTF-8 "$dir")"
echo "$ru"
grep -qx 'cost 2.00' <<<"$ru" || fail "the Russian settings beside the DLL do not price the call at 2.00"
for line in "041904B0 ProductName=ZonePricer" "041904B0 ProductVersion=$version" \
            "040904B0 ProductName=ZonePricer" "040904B0 FileVersion=$version" \
            "fixed $version.0"; do
  grep -qxF "$line" <<<"$ru" || fail "version resource: no \"$line\""
done
grep -q '^041904B0 FileDescription=.*тарифный модуль' <<<"$ru" || fail "no Russian file description"

# The decimal-point tariff is for a Windows whose separator is a point.
en="$(run_host en_US.UTF-8 "$dir/decimal-point")"
grep -qx 'cost 2.00' <<<"$en" || fail "decimal-point/ZonePricer.ini under a point locale: $en"

if [ "$has_tool" = 1 ]; then
  check_status=0
  LC_ALL=ru_RU.UTF-8 wine "$dir/zonepricer.exe" check --settings "$(winepath -w "$dir")" \
    >"$work/check.txt" 2>&1 || check_status=$?
  [ "$check_status" = 0 ] || { cat "$work/check.txt"; fail "zonepricer.exe check exit $check_status"; }
  # Its messages come from the catalogue in the archive.
  iconv -f CP1251 -t UTF-8 "$work/check.txt" | grep -q "^Предупреждений нет\." ||
    fail "zonepricer.exe from the archive does not speak Russian: $(iconv -f CP1251 -t UTF-8 "$work/check.txt" | head -3)"
  # The guide's comparison: the second tariff in the archive against the first.
  compare_status=0
  (cd "$dir" && LC_ALL=ru_RU.UTF-8 wine zonepricer.exe compare --settings . --with other-offer calls.csv) \
    >"$work/compare.txt" 2>&1 || compare_status=$?
  [ "$compare_status" = 1 ] || { cat "$work/compare.txt"; fail "zonepricer.exe compare exit $compare_status"; }
  iconv -f CP1251 -t UTF-8 "$work/compare.txt" | grep -q "^B - A всего: 14,50;" ||
    fail "the guide's comparison: $(iconv -f CP1251 -t UTF-8 "$work/compare.txt" | tail -14 | head -3)"
fi

wineserver -w 2>/dev/null || true
[ "$status" = 0 ] && echo "PASS"
exit "$status"
