#!/usr/bin/env bash
# Time and peak memory of loading a large settings file, as ratios to the
# file's size: `zonepricer call` (the tool's own load of the settings, then
# the plug-in's Init) and, alone, the plug-in's Init in a host that does
# nothing else. Files: the example tariff followed by LINES (default
# 4,000,000) copies of one harmless line: an empty "[section]", a repeated
# "[Area1]" header, a key nobody reads; each file also as UTF-16 LE with a
# byte-order mark, which the loader turns into UTF-8 once before reading it.
# Prints one line per file and program; asserts nothing.
# Usage: bench/settings_load.sh [LINES] [BUILD_DIR]   (BUILD_DIR default build-bench/)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
lines="${1:-4000000}"
build="${2:-$root/build-bench}"
built "$build" plugin_init_bench -- -DZP_BUILD_BENCH=ON -DZP_BUILD_TESTS=OFF
needs /usr/bin/time time

# Prints "<seconds> <peak KiB>" of `zonepricer call` on folder $1.
measure_call() {
  LC_ALL=C /usr/bin/time -f '%e %M' -o "$work/time.txt" "$build/bin/zonepricer" call \
    --settings "$1" --date 2023-03-15 --start 08:00:00 --duration 61 --zone 1.5 \
    >/dev/null 2>&1 || true
  tail -n 1 "$work/time.txt"
}

report() {  # name seconds peak_kib bytes
  awk -v name="$1" -v s="$2" -v kib="$3" -v bytes="$4" 'BEGIN {
    printf "%-44s %7.3f s (%6.1f ns/byte)  peak %8d KiB (%5.2f x the file)\n",
           name, s, s * 1e9 / bytes, kib, kib * 1024 / bytes }'
}

# Both programs on folder $1 holding $2 bytes, each line indented by $3.
measure() {
  read -r seconds peak < <(measure_call "$1")
  report "$3zonepricer call" "$seconds" "$peak" "$2"
  read -r seconds before after < <("$build/bin/plugin_init_bench" "$build/bin/ZonePricer.so" "$1")
  report "$3plug-in Init alone (peak growth)" "$seconds" "$((after - before))" "$2"
}

for line in '[section]' '[Area1]' 'Pirce1=15'; do
  folder="$work/$(echo "$line" | tr -cd 'a-zA-Z0-9')"
  mkdir -p "$folder"
  { cat "$root/examples/ZonePricer.ini"; awk -v n="$lines" -v l="$line" 'BEGIN { for (i = 0; i < n; i++) print l }'; } >"$folder/ZonePricer.ini"
  bytes=$(stat -c %s "$folder/ZonePricer.ini")
  echo "$lines x \"$line\": $((bytes / 1000000)) MB"
  measure "$folder" "$bytes" "  "

  mkdir -p "$folder-utf16"
  { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$folder/ZonePricer.ini"; } >"$folder-utf16/ZonePricer.ini"
  rm "$folder/ZonePricer.ini"
  bytes=$(stat -c %s "$folder-utf16/ZonePricer.ini")
  echo "  the same as UTF-16 LE: $((bytes / 1000000)) MB"
  measure "$folder-utf16" "$bytes" "    "
  rm -r "$folder-utf16"
done
