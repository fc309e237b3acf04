#!/bin/sh
# The host tool end to end: the shipped example priced through the built
# plug-in, bad rows, one call, a missing plug-in, the version.
# Usage: price_command_test.sh ZONEPRICER SOURCE_DIR VERSION
set -u
tool="$1"
src="$2"
version="$3"
. "$(dirname "$0")/../support/checks.sh"
export LC_ALL=C

"$tool" price --settings "$src/examples" "$src/examples/calls.csv" >"$work/out.csv" 2>"$work/err.txt"
[ $? -eq 0 ] || fail "price of the example exited non-zero: $(cat "$work/err.txt")"
cmp -s "$work/out.csv" "$src/tests/tools/calls.expected.csv" ||
  fail "price output differs: $(diff "$work/out.csv" "$src/tests/tools/calls.expected.csv" | head)"
grep -q "^38 calls priced, 3 matched no column$" "$work/err.txt" || fail "summary: $(cat "$work/err.txt")"
grep -q "^column 1 (.*zone mark 1.50): 21 calls" "$work/err.txt" || fail "column 1 summary: $(cat "$work/err.txt")"

# CRLF lines from Notepad; line 6 has a zone price with a decimal comma, which
# makes a fifth field.
printf 'date,start,duration,zone\r\n2023-03-15,08:00:00,61,1.5\r\n2023-03-15,8am,61,1.5\r\n\r\n45003,28800,61,2.5\r\n2023-03-15,08:00:00,61,1,5\r\n' |
  "$tool" price --settings "$src/examples" >"$work/out.csv" 2>"$work/err.txt"
[ $? -eq 1 ] || fail "a bad row must give exit status 1"
grep -q 'line 3: bad start "8am"' "$work/err.txt" || fail "bad row message: $(cat "$work/err.txt")"
grep -q '^zonepricer: line 6: ' "$work/err.txt" || fail "a row of five fields: $(cat "$work/err.txt")"
# The output keeps the input's CRLF line ends, and the header's CR stays at
# the end of the line, not before the cost column.
[ "$(sed -n 1p "$work/out.csv")" = "$(printf 'date,start,duration,zone,cost\r')" ] ||
  fail "header of CRLF input: $(sed -n 1p "$work/out.csv" | od -c | head -3)"
[ "$(sed -n 3p "$work/out.csv")" = "$(printf '45003,28800,61,2.5,2.40\r')" ] ||
  fail "rows after a bad one: $(cat "$work/out.csv")"
[ "$(wc -l <"$work/out.csv")" -eq 3 ] || fail "bad rows must not be priced: $(cat "$work/out.csv")"

# priced_by NAME SETTINGS CALLS LINE ROW SUMMARY...: prices the rows CALLS
# (after the header) by the tariff whose settings file SETTINGS writes (both
# with printf's escapes); line LINE of the output must be ROW, and standard
# error must hold a line that matches each SUMMARY.
priced_by() {
  name="$1"
  mkdir -p "$work/$name"
  printf '%b' "$2" >"$work/$name/ZonePricer.ini"
  printf 'date,start,duration,zone\n%b' "$3" |
    "$tool" price --settings "$work/$name" >"$work/out.csv" 2>"$work/err.txt"
  [ "$(sed -n "$4p" "$work/out.csv")" = "$5" ] || fail "$name, cost: $(cat "$work/out.csv")"
  shift 5
  for summary in "$@"; do
    grep -q "$summary" "$work/err.txt" || fail "$name, summary /$summary/: $(cat "$work/err.txt")"
  done
}

# Both columns with the same zone mark: the call is column 2's (3 per minute),
# and the summary says so.
priced_by "equal marks" \
  '[Parameters]\nTimeBoundary1=8\nTimeBoundary2=20\nTimeBoundary3=23\n[Area1]\nMarkPrice=1.5\nPrice1=1\n[Area2]\nMarkPrice=1.5\nPrice1=3\n' \
  '2023-03-15,08:00:00,61,1.5\n' 2 "2023-03-15,08:00:00,61,1.5,6.00" \
  '^column 1 (.*): 0 calls, total cost 0.00$' '^column 2 (.*): 1 call, total cost 6.00$'

# "--" ends the options: a file whose name starts with "-" is priced.
cp "$src/examples/calls.csv" "$work/-calls.csv"
(cd "$work" && "$tool" price --settings "$src/examples" -- -calls.csv) >"$work/out.csv" 2>"$work/err.txt"
[ $? -eq 0 ] && cmp -s "$work/out.csv" "$src/tests/tools/calls.expected.csv" ||
  fail "price -- -calls.csv: $(cat "$work/err.txt")"

# A bad value is quoted by its first 80 bytes, then "…".
long=$(printf '%0200d' 0 | tr 0 x)
printf 'date,start,duration,zone\n%s,08:00:00,61,1.5\n' "$long" |
  "$tool" price --settings "$src/examples" >"$work/out.csv" 2>"$work/err.txt"
grep -qx "zonepricer: line 2: bad date \"$(printf '%080d' 0 | tr 0 x)…\"; row skipped" "$work/err.txt" ||
  fail "a long bad value: $(head -c 400 "$work/err.txt")"

# A price of 1E12 a minute: the total keeps the costs of 10^13 and more, to
# the last digit.
priced_by "1E12 a minute" \
  '[Parameters]\nTimeBoundary1=8\nTimeBoundary2=20\nTimeBoundary3=23\n[Area1]\nMarkPrice=1.5\nPrice1=1E12\n[Area2]\nMarkPrice=2.5\n' \
  '45000,28800,60,1.5\n45000,28800,600,1.5\n45000,28800,6000,1.5\n' 4 \
  "45000,28800,6000,1.5,100000000000000.00" '^column 1 (.*): 3 calls, total cost 111000000000000.00$'

# A Notepad file's byte-order mark: the header still reads, and the mark
# stays in front of it, as do its CRLF line ends.
printf '\357\273\277date,start,duration,zone\r\n2023-03-15,08:00:00,61,1.5\r\n' |
  "$tool" price --settings "$src/examples" >"$work/out.csv" 2>"$work/err.txt"
[ $? -eq 0 ] || fail "a byte-order mark before the header: $(cat "$work/err.txt")"
[ "$(printf '\357\273\277date,start,duration,zone,cost\r\n2023-03-15,08:00:00,61,1.5,2.00\r')" = "$(cat "$work/out.csv")" ] ||
  fail "a byte-order mark before the header: $(cat "$work/out.csv")"

out=$("$tool" call --settings "$src/examples" --date 2023-03-15 --start 08:00:00 --duration 61 --zone 1.5)
[ "$out" = "2.00" ] || fail "call printed '$out'"

# Durations whose charged steps wrap the plug-in's 32-bit arithmetic (the
# example's 60-second steps wrap from 2147483589 seconds on): the plug-in's
# cost is shown, with a warning, and the exit status is 1; one second less
# prices quietly.
out=$("$tool" call --settings "$src/examples" --date 45000 --start 28800 --duration 2147483647 \
  --zone 1.5 2>"$work/err.txt")
rc=$?
[ "$rc" -eq 1 ] && [ "$out" = "-35791393.00" ] || fail "call of 2147483647 s: exit $rc, '$out'"
grep -q "^zonepricer: warning: the duration 2147483647 is too long for the plug-in's 32-bit arithmetic: its charged steps wrap, and the plug-in prices the call at -35791393.00 all the same$" \
  "$work/err.txt" || fail "call of 2147483647 s: $(cat "$work/err.txt")"
out=$("$tool" call --settings "$src/examples" --date 45000 --start 28800 --duration 2147483588 \
  --zone 1.5 2>"$work/err.txt")
[ $? -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "call of 2147483588 s: '$out' $(cat "$work/err.txt")"
printf 'date,start,duration,zone\n45000,28800,2147483589,1.5\n45000,28800,61,1.5\n45000,28800,2147483647,3.7\n45000,28800,2147483647,2.5\n' |
  "$tool" price --settings "$src/examples" >"$work/out.csv" 2>"$work/err.txt"
[ $? -eq 1 ] || fail "price of wrapping durations must give exit status 1"
[ "$(wc -l <"$work/out.csv")" -eq 5 ] || fail "price of wrapping durations: $(cat "$work/out.csv")"
grep -q "^zonepricer: line 2: warning: the duration 2147483589 is too long" "$work/err.txt" &&
  grep -q "^zonepricer: line 5: warning: the duration 2147483647 is too long" "$work/err.txt" &&
  ! grep -q "line 4" "$work/err.txt" ||
  fail "price of wrapping durations, warnings: $(cat "$work/err.txt")"
grep -q "^4 rows read: 4 priced, 0 skipped; 2 priced although their charged steps wrap$" "$work/err.txt" ||
  fail "price of wrapping durations, summary: $(cat "$work/err.txt")"

"$tool" call --settings "$src/examples" --plugin "$work/missing.so" --date 45000 --start 0 \
  --duration 1 --zone 1.5 >/dev/null 2>&1
[ $? -eq 2 ] || fail "a missing plug-in must give exit status 2"

out=$("$tool" --version)
[ $? -eq 0 ] && [ "$out" = "zonepricer $version" ] || fail "--version printed '$out'"

[ $failures -eq 0 ] && echo "price command: all checks passed"
exit $failures
