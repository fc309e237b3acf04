#!/usr/bin/env bash
# Measures the memory of `zonepricer price` on a generated call file of CALLS
# calls (default 10,000,000) against a 3,000,000-call file (large enough to
# keep every block of the pricing pipeline in use): the command streams,
# so its maximum resident set size must stay flat whatever the input's size.
# Prints both figures and fails when the large run needs clearly more.
# Usage: bench/stream_memory.sh [CALLS] [BUILD_DIR]   (BUILD_DIR default build/)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
calls="${1:-10000000}"
build="${2:-$root/build}"
small=3000000
built "$build"
needs /usr/bin/time time

generate() { "$root/bench/generate_calls.sh" "$1" 7; }

# Prints "<max RSS in KiB> <seconds> <rows out>" for one run.
measure() {
  local rows
  rows=$(LC_ALL=C /usr/bin/time -v -o "$work/time.txt" \
    "$build/bin/zonepricer" price --settings "$root/examples" "$1" 2>/dev/null | wc -l)
  local rss seconds
  rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
  seconds=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  echo "$rss $seconds $rows"
}

generate "$small" > "$work/small.csv"
generate "$calls" > "$work/large.csv"
read -r small_rss small_time small_rows < <(measure "$work/small.csv")
read -r large_rss large_time large_rows < <(measure "$work/large.csv")
large_bytes=$(stat -c %s "$work/large.csv")

printf '%12s calls: max RSS %8s KiB, %s wall, %s rows out\n' "$small" "$small_rss" "$small_time" "$((small_rows - 1))"
printf '%12s calls: max RSS %8s KiB, %s wall, %s rows out (input %s MiB)\n' "$calls" "$large_rss" \
  "$large_time" "$((large_rows - 1))" "$((large_bytes >> 20))"
if [ "$small_rows" -ne $((small + 1)) ] || [ "$large_rows" -ne $((calls + 1)) ]; then
  echo "stream_memory.sh: rows went missing" >&2
  exit 1
fi
# Flat: allow for the allocator and page-cache noise, not for the input.
if [ "$large_rss" -gt $((small_rss * 3 / 2 + 8192)) ]; then
  echo "memory grows with the input: not streaming" >&2
  exit 1
fi
echo "memory is flat: $large_rss KiB for $calls calls vs $small_rss KiB for $small"
