#!/bin/sh
# `zonepricer check` on a 10 MB settings file of nothing but mistyped keys,
# and on one of a million empty sections: its peak memory, measured in the
# child by /usr/bin/time, stays within 3 times the file (it was 570 MB when
# every warning was kept, and 10 times the file when every line was), and
# the warnings left out are counted exactly.
# Usage: check_memory_test.sh ZONEPRICER
set -u
tool="$1"
if [ ! -x /usr/bin/time ]; then
  echo "SKIP: /usr/bin/time is missing (scripts/setup.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1,048,576 lines of 10 bytes: "Pirce1=15" and its line end, 10 MiB.
lines=1048576
{
  echo "[Area1]"
  awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++) print "Pirce1=15" }'
} >"$work/ZonePricer.ini"
bytes=$(wc -c <"$work/ZonePricer.ini")

LC_ALL=C /usr/bin/time -f '%M' -o "$work/peak" "$tool" check --settings "$work" \
  >"$work/out" 2>"$work/err"
rc=$?
failures=0
[ "$rc" -eq 1 ] || { echo "FAIL: exit $rc, expected 1: $(cat "$work/err")" >&2; failures=1; }

# The first 200 are shown, then one line counts the rest.
shown=$(grep -c '^warning: "Pirce1" in \[Area1\] (line [0-9]*): is never read; did you mean Price1?' "$work/out")
[ "$shown" -eq 200 ] || { echo "FAIL: $shown misspelt keys shown, expected 200" >&2; failures=1; }
grep -qx "warning: and $((lines - 200)) more like this" "$work/out" ||
  { echo "FAIL: no 'and $((lines - 200)) more like this' line" >&2; failures=1; }

# within_limit WHAT: the peak of the last run against 3 times the file.
within_limit() {
  peak_kb=$(tail -n 1 "$work/peak")
  limit_kb=$((bytes * 3 / 1024))
  echo "$1: $bytes bytes; peak resident memory: $peak_kb KiB (limit $limit_kb KiB)"
  [ "$peak_kb" -le "$limit_kb" ] ||
    { echo "FAIL: $1: peak memory $peak_kb KiB exceeds $limit_kb KiB" >&2; failures=1; }
}
within_limit "mistyped keys"

# 1,048,576 empty sections the plug-in never reads: no warning at all.
awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++) print "[section]" }' >"$work/ZonePricer.ini"
bytes=$(wc -c <"$work/ZonePricer.ini")
LC_ALL=C /usr/bin/time -f '%M' -o "$work/peak" "$tool" check --settings "$work" \
  >"$work/out" 2>"$work/err"
grep -q '^warning: .*\[section\]' "$work/out" &&
  { echo "FAIL: a warning about the empty sections: $(grep -m 1 section "$work/out")" >&2; failures=1; }
within_limit "empty sections"
exit "$failures"
