#!/bin/sh
# The office calendar end to end through the tool: `call` and `price` price
# by it through the plug-in, `check` lists it and warns, in English and in
# Russian.
# Usage: calendar_command_test.sh ZONEPRICER SOURCE_DIR
set -u
tool="$1"
src="$2"
. "$(dirname "$0")/../support/checks.sh"

mkdir "$work/office" "$work/plain"
cp "$src/examples/ZonePricer.ini" "$work/plain/ZonePricer.ini"
{
  cat "$src/examples/ZonePricer.ini"
  printf '\n[Holidays]\n'
  printf 'Days=01.01,02.01,03.01,04.01,05.01,06.01,07.01,08.01,23.02,08.03,01.05,09.05,12.06,04.11,31.12.2026\n'
  printf 'Workdays=01.11.2025\n'
} >"$work/office/ZonePricer.ini"

# call DIR DATE: the cost of a 61-second call at 08:00 in zone 1.5.
call() {
  cost=$(LC_ALL=C "$tool" call --settings "$1" --date "$2" --start 08:00:00 --duration 61 --zone 1.5 2>"$work/err")
  rc=$?
}

while read -r date plain office what; do
  call "$work/plain" "$date"
  [ "$rc" -eq 0 ] && [ "$cost" = "$plain" ] || fail "$date without a calendar: $cost (exit $rc), expected $plain"
  call "$work/office" "$date"
  [ "$rc" -eq 0 ] && [ "$cost" = "$office" ] || fail "$date, $what: $cost (exit $rc), expected $office: $(cat "$work/err")"
done <<'ROWS'
2026-01-05 2.00 1.00 a Monday holiday takes the weekend price
2026-01-12 2.00 2.00 the Monday after is a weekday
2025-11-01 1.00 2.00 a Saturday workday takes the weekday price
2025-11-02 1.00 1.00 the Sunday after stays the weekend
31.12.2026 2.00 1.00 a holiday of one year
31.12.2027 2.00 2.00 is no holiday the next year
ROWS

# price: the same calls as a file, through the plug-in.
printf 'date,start,duration,zone\n2026-01-05,08:00:00,61,1.5\n2026-01-12,08:00:00,61,1.5\n2025-11-01,08:00:00,61,1.5\n' >"$work/calls.csv"
LC_ALL=C "$tool" price --settings "$work/office" "$work/calls.csv" >"$work/priced.csv" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "price: exit $rc: $(cat "$work/err")"
printf 'date,start,duration,zone,cost\n2026-01-05,08:00:00,61,1.5,1.00\n2026-01-12,08:00:00,61,1.5,2.00\n2025-11-01,08:00:00,61,1.5,2.00\n' >"$work/expected.csv"
cmp -s "$work/priced.csv" "$work/expected.csv" || fail "price: $(cat "$work/priced.csv")"

# check lists the calendar and the day table's line, with no warning.
LC_ALL=C "$tool" check --settings "$work/office" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "check: exit $rc: $(grep warning "$work/out")"
grep -q '^Calendar (\[Holidays\]): 15 holidays, 1 moved workday$' "$work/out" || fail "check: no calendar line: $(cat "$work/out")"
grep -q '^  holiday  31\.12\.2026  line 24    Thursday$' "$work/out" || fail "check: 31.12.2026: $(grep 31.12 "$work/out")"
grep -q '^  workday  01\.11\.2025  line 25    Saturday$' "$work/out" || fail "check: the workday: $(grep 01.11 "$work/out")"
grep -q '^  Holidays   15 dates of \[Holidays\]  *0\.5  *1\.2$' "$work/out" || fail "check: day table: $(cat "$work/out")"

# A date that does not read is warned about by check, and by call before it prices.
printf 'Days1=31.02\n' >>"$work/office/ZonePricer.ini"
call "$work/office" 2026-01-05
[ "$rc" -eq 1 ] && [ "$cost" = "1.00" ] || fail "call with a bad date: $cost (exit $rc), expected 1.00 and exit 1"
grep -q '^zonepricer: warning: Holidays.Days1 (line 26): "31.02" is no date: there is no such day' "$work/err" ||
  fail "call with a bad date: $(cat "$work/err")"
LANGUAGE=ru LC_ALL=ru_RU.UTF-8 "$tool" check --settings "$work/office" >"$work/out" 2>&1
grep -q '^Календарь (\[Holidays\]): 15 праздничных дней, 1 перенесённый рабочий день$' "$work/out" ||
  fail "check in Russian: $(grep -i holidays "$work/out")"
grep -q '"31.02" — не дата: такого дня нет; в календарь не входит' "$work/out" ||
  fail "check in Russian, the warning: $(grep 31.02 "$work/out")"

[ $failures -eq 0 ] && echo "calendar through the tool: all checks passed"
exit $failures
