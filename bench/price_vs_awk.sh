#!/usr/bin/env bash
# Times `zonepricer price` on a generated call file against an awk script
# that does the same pricing with the same tariff, and prints the ratio.
# Usage: bench/price_vs_awk.sh [CALLS]   (default 1000000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
calls="${1:-1000000}"
"$root/scripts/build.sh" "$root/build" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

awk -v n="$calls" 'BEGIN {
  srand(42); print "date,start,duration,zone"
  for (i = 0; i < n; i++) {
    zone = (rand() < 0.45) ? "1.5" : (rand() < 0.9 ? "2.5" : "3.7")
    printf "%d,%d,%d,%s\n", 45000 + int(rand() * 60), int(rand() * 86400), int(rand() * 1800), zone
  }
}' > "$work/calls.csv"

# The example tariff, written out for awk.
cat > "$work/price.awk" <<'AWK'
BEGIN { FS = ","; OFS = ","; b1 = 8 * 3600; b2 = 20 * 3600; b3 = 23 * 3600; step = 60
  mark[1] = 1.5; we[1] = 0.5; p[1,1] = 1;   p[1,2] = 0.8; p[1,3] = 0.6
  mark[2] = 2.5; we[2] = 1.2; p[2,1] = 2.4; p[2,2] = 1.9; p[2,3] = 1.5 }
NR == 1 { print $0, "cost"; next }
{ day = $1; start = $2; dur = $3; zone = $4 + 0; col = 0
  if (zone != 0) { if (zone == mark[1]) col = 1; if (zone == mark[2]) col = 2 }
  cost = 0
  if (col) {
    period = (b1 <= start && start < b2) ? 1 : ((b2 <= start && start < b3) ? 2 : 3)
    wd = day % 7; rate = (wd == 0 || wd == 1) ? we[col] : p[col, period]
    units = int((dur + step - 1) / step); cost = units * step / 60 * rate
  }
  printf "%s,%.2f\n", $0, cost }
AWK

now() { date +%s.%N; }
t0=$(now); LC_ALL=C "$root/build/bin/zonepricer" price --settings "$root/examples" "$work/calls.csv" > "$work/out-zp.csv" 2>/dev/null; t1=$(now)
LC_ALL=C awk -f "$work/price.awk" "$work/calls.csv" > "$work/out-awk.csv"; t2=$(now)
zp=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
aw=$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')
differ=$(paste -d'|' "$work/out-zp.csv" "$work/out-awk.csv" | awk -F'|' '$1 != $2' | wc -l)
printf 'calls: %s\nzonepricer price: %.3f s\nawk: %.3f s\nspeed-up: %.1fx\nrows that differ: %s\n' \
  "$calls" "$zp" "$aw" "$(awk -v a="$aw" -v b="$zp" 'BEGIN { print a / b }')" "$differ"
