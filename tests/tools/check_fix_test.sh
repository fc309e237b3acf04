#!/bin/bash
# `zonepricer check --fix` end to end: on a computer with a decimal comma and
# on one with a point, in every encoding the plug-in reads, only the decimals
# written with the other separator change; every other byte, the encoding,
# the byte-order mark, the line ends and the file's mode stay, and a file
# with nothing to fix is not written at all.
# Usage: check_fix_test.sh ZONEPRICER
set -u
tool="$1"
. "$(dirname "$0")/../support/checks.sh"

# The tariff with the separators of its five decimals given as A..E.
tariff() {
  printf '[Parameters]\r\nCol1label=Город\r\nCol2label=Межгород\r\nTimeBoundary1=8\r\n'
  printf 'TimeBoundary2=20\r\nTimeBoundary3=23\r\n\r\n; prices per minute\r\n[Area1]\r\n'
  printf 'MarkPrice=1%s5\r\nPriceWE=0%s5\r\nPrice1=1\r\nPrice2="0%s8"\r\nPrice3 = 0%s6 \r\n' "$1" "$2" "$3" "$4"
  printf '[Area2]\nMarkPrice=2%s5\nPriceWE=1\nPrice1=3\nPrice2=2\nPrice3=1' "$5"
}

# The UTF-8 text $1 as the bytes of encoding $2.
encode() {
  case "$2" in
    utf-8) printf '%s' "$1" ;;
    utf-8-bom) printf '\357\273\277%s' "$1" ;;
    utf-16le) printf '\377\376'; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE ;;
    utf-16be) printf '\376\377'; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE ;;
  esac
}

# name | locale | separators in the file (A..E) | lines fixed
rows="point file on a comma computer|de_DE.UTF-8|. . . . .|10 11 13 14 16
comma file on a point computer|C|, , , , ,|10 11 13 14 16
mixed, on a comma computer|de_DE.UTF-8|, . , . ,|11 14
mixed, on a point computer|C|, . , . ,|10 13 16
nothing to fix, comma|de_DE.UTF-8|, , , , ,|
nothing to fix, point|C|. . . . .|"

n=0
while IFS='|' read -r name locale separators lines; do
  ours=,
  [ "$locale" = C ] && ours=.
  for encoding in utf-8 utf-8-bom utf-16le utf-16be; do
    n=$((n + 1))
    row="$name, $encoding"
    folder="$work/$n"
    mkdir "$folder"
    # shellcheck disable=SC2086
    before=$(tariff $separators)
    expected=$(tariff "$ours" "$ours" "$ours" "$ours" "$ours")
    encode "$before" "$encoding" >"$folder/ZonePricer.ini"
    encode "$expected" "$encoding" >"$work/expected"
    chmod 640 "$folder/ZonePricer.ini"
    touch -d '2020-01-01 00:00:00' "$folder/ZonePricer.ini"
    old_time=$(stat -c %Y "$folder/ZonePricer.ini")
    LC_ALL="$locale" "$tool" check --settings "$folder" --fix >"$work/out" 2>"$work/err"
    rc=$?
    [ $rc -eq 0 ] || fail "$row: exit $rc, expected 0: $(cat "$work/err") $(grep warning "$work/out")"
    cmp -s "$folder/ZonePricer.ini" "$work/expected" ||
      fail "$row: the file is not as expected: $(od -c "$folder/ZonePricer.ini" | head -20)"
    [ "$(stat -c %a "$folder/ZonePricer.ini")" = 640 ] || fail "$row: the file's mode changed"
    fixed=$(sed -n 's/^line \([0-9]*\): .* -> .*/\1/p' "$work/out" | tr '\n' ' ' | sed 's/ $//')
    [ "$fixed" = "$lines" ] || fail "$row: lines fixed \"$fixed\", expected \"$lines\""
    grep -q "^Encoding: $encoding (" "$work/out" || fail "$row: the report names no $encoding"
    grep -q "^No warnings\.$" "$work/out" || fail "$row: the report after the fix warns"
    if [ -z "$lines" ]; then
      [ "$(stat -c %Y "$folder/ZonePricer.ini")" = "$old_time" ] ||
        fail "$row: nothing to fix, but the file was written"
    fi
  done
done <<<"$rows"

# The changed line as the operator reads it.
mkdir "$work/shown"
tariff . , , , , >"$work/shown/ZonePricer.ini"
LC_ALL=de_DE.UTF-8 "$tool" check --settings "$work/shown" --fix >"$work/out" 2>&1
grep -qx "line 10: MarkPrice=1.5 -> MarkPrice=1,5" "$work/out" ||
  fail "shown line: $(head -3 "$work/out")"
LC_ALL=de_DE.UTF-8 "$tool" check --settings "$work/shown" --fix --format json >"$work/out" 2>&1
grep -q '"fixed": \[\]' "$work/out" || fail "json after the fix: $(grep -A3 fixed "$work/out")"

# A file the plug-in cannot read is not touched and exits as check does.
LC_ALL=C "$tool" check --settings "$work/absent" --fix >/dev/null 2>&1
rc=$?
[ $rc -eq 2 ] || fail "missing file: exit $rc, expected 2"
[ -e "$work/absent" ] && fail "missing file: --fix created something"

[ $failures -eq 0 ] && echo "check --fix: $n rows, all checks passed"
exit $failures
