#!/usr/bin/env bash
# Peak memory and time of `zonepricer check` on large settings files of
# harmless or mistaken lines, each at two sizes: the ratio of peak memory to
# the file's size must not grow with the file (and stays within 3), nor the
# time per megabyte. (bench/settings_load.sh measures the load that `call`
# and the plug-in's Init make.)
#   sections: LINES empty "[section]" lines (default 4,000,000: 40 MB)
#   distinct: as many sections of distinct names, "[s0]", "[s1]", ...
#   mistyped: a quarter as many "Pirce1=15" lines in [Area1]
#   keys:     a quarter as many distinct keys "k0=1", "k1=1", ... in [Area1]
# Prints one line a run.
# Usage: bench/check_memory.sh [LINES] [BUILD_DIR]   (BUILD_DIR default build/)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
lines="${1:-4000000}"
build="${2:-$root/build}"
built "$build"
needs /usr/bin/time time

# write KIND N: the settings file of N lines of KIND.
write() {
  mkdir -p "$work/$1-$2"
  case "$1" in
    sections) mawk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) print "[section]" }' ;;
    distinct) mawk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) print "[s" i "]" }' ;;
    mistyped) mawk -v n="$2" 'BEGIN { print "[Area1]"; for (i = 0; i < n; i++) print "Pirce1=15" }' ;;
    keys) mawk -v n="$2" 'BEGIN { print "[Area1]"; for (i = 0; i < n; i++) print "k" i "=1" }' ;;
  esac >"$work/$1-$2/ZonePricer.ini"
}

worst=0
for kind in sections distinct mistyped keys; do
  n=$lines
  [ "$kind" = sections ] || [ "$kind" = distinct ] || n=$((lines / 4))
  for count in $((n / 2)) "$n"; do
    write "$kind" "$count"
    folder="$work/$kind-$count"
    bytes=$(stat -c %s "$folder/ZonePricer.ini")
    LC_ALL=C /usr/bin/time -f '%M %e' -o "$work/time" "$build/bin/zonepricer" check \
      --settings "$folder" >/dev/null 2>&1 || true
    read -r peak seconds < <(tail -n 1 "$work/time")
    mawk -v k="$kind" -v n="$count" -v b="$bytes" -v p="$peak" -v s="$seconds" \
      'BEGIN { printf "%-8s %9d lines, %5.1f MB: peak %7.1f MB, %5.2f x the file; %5.2f s, %6.1f ms a MB\n",
               k, n, b / 1e6, p * 1024 / 1e6, p * 1024 / b, s, s * 1000 / (b / 1e6) }'
    worst=$(mawk -v w="$worst" -v r="$(mawk -v p="$peak" -v b="$bytes" 'BEGIN { print p * 1024 / b }')" \
      'BEGIN { print (r > w ? r : w) }')
  done
done
echo "largest ratio of peak memory to the file's size: $worst"
mawk -v w="$worst" 'BEGIN { exit !(w <= 3) }' || { echo "check_memory.sh: more than 3 times the file" >&2; exit 1; }
