#!/bin/sh
# `zonepricer check` end to end: exit statuses, where messages go, the JSON
# form, and the user's decimal separator taken from the locale as the
# plug-in takes it.
# Usage: check_command_test.sh ZONEPRICER SOURCE_DIR
set -u
tool="$1"
src="$2"
. "$(dirname "$0")/../support/checks.sh"

# check FOLDER [ARGS...]: runs the check under LC_ALL=${locale:-C}; sets rc.
check() {
  folder="$1"
  shift
  LC_ALL="${locale:-C}" "$tool" check --settings "$folder" "$@" >"$work/out" 2>"$work/err"
  rc=$?
}

mkdir "$work/basic" "$work/separators" "$work/folder_as_file"
cp "$src/tests/data/basic.ini" "$work/basic/ZonePricer.ini"
cp "$src/tests/tools/check_data/separators.ini" "$work/separators/ZonePricer.ini"
mkdir "$work/folder_as_file/ZonePricer.ini"

check "$work/basic"
[ $rc -eq 0 ] || fail "basic.ini: exit $rc, expected 0: $(cat "$work/err")"
grep -q "^No warnings\.$" "$work/out" || fail "basic.ini: no 'No warnings.' line"
grep -q "^  Period 3   23:00-08:00  *0\.6  *1\.8$" "$work/out" || fail "basic.ini: day table: $(cat "$work/out")"
[ -s "$work/err" ] && fail "basic.ini: unexpected standard error: $(cat "$work/err")"

check "$work/basic/"
grep -q "^Settings file: $work/basic/ZonePricer.ini$" "$work/out" || fail "trailing / doubles the delimiter"

check "$work/separators"
[ $rc -eq 1 ] || fail "separators.ini: exit $rc, expected 1"
grep -q "^warning: Area1.MarkPrice (line 6): \"1,5\" is written with ',' as the decimal separator" "$work/out" ||
  fail "separators.ini under C: $(grep warning "$work/out")"

# Under a locale with a decimal comma the same file warns about the other column.
locale=de_DE.UTF-8 check "$work/separators"
[ $rc -eq 1 ] || fail "separators.ini under de_DE: exit $rc"
grep -q "^warning: Area2.MarkPrice (line 12): \"2.5\" is written with '.' as the decimal separator" "$work/out" ||
  fail "separators.ini under de_DE: $(grep warning "$work/out")"
grep -q "Area1.MarkPrice (line" "$work/out" && fail "separators.ini under de_DE: 1,5 must read"

check "$work/absent"
[ $rc -eq 2 ] || fail "missing folder: exit $rc, expected 2"
grep -q "ZonePricer.ini: no such file" "$work/err" || fail "missing file: stderr $(cat "$work/err")"

check "$work/folder_as_file"
[ $rc -eq 2 ] || fail "unreadable file: exit $rc, expected 2"
grep -q "exists but cannot be read" "$work/err" || fail "unreadable file: stderr $(cat "$work/err")"

check "$work/absent" --format json
[ $rc -eq 2 ] || fail "missing folder, json: exit $rc, expected 2"
grep -q '"status": "missing"' "$work/out" || fail "missing folder, json: $(head -5 "$work/out")"
[ -s "$work/err" ] && fail "json: nothing belongs on standard error: $(cat "$work/err")"

check "$work/separators" --format json
[ $rc -eq 1 ] || fail "separators.ini, json: exit $rc, expected 1"
grep -q '"kind": "other_separator"' "$work/out" || fail "separators.ini, json: no warning kinds"

check "$work/basic" --format xml
[ $rc -eq 2 ] || fail "--format xml: exit $rc, expected 2 (a usage error)"
grep -q '^zonepricer: bad --format "xml": expected text or json$' "$work/err" ||
  fail "--format xml: $(cat "$work/err")"

[ $failures -eq 0 ] && echo "check command: all checks passed"
exit $failures
