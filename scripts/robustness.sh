#!/usr/bin/env bash
# The long robustness runs, with their figures: every fuzz target for
# FUZZ_SECONDS each (default 600), thousands of kills while saving, a minute
# of load, also under ThreadSanitizer, the hostile settings files, the full
# disk, and `zonepricer price` on 10,000,000 calls with its memory measured.
# Usage: scripts/robustness.sh [FUZZ_SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fuzz_seconds="${1:-600}"
logs="$(mktemp -d)"

# figures PATTERN COMMAND...: runs the command, prints the lines of its
# output that match PATTERN, and all of it when it fails.
figures() {
  local pattern="$1" log
  shift
  log="$logs/$(basename "$1").log"
  if "$@" >"$log" 2>&1; then
    grep -E "$pattern" "$log" || true
  else
    cat "$log" >&2
    echo "robustness.sh: $* failed" >&2
    exit 1
  fi
}

echo "== fuzzing, ${fuzz_seconds} s per target"
"$root/scripts/fuzz.sh" "$fuzz_seconds"

echo "== faults and load"
"$root/scripts/build.sh" "$root/build"
bin="$root/build/bin"
figures '^kills:' env LC_ALL=C ZP_KILL_COUNT=5000 "$bin/robustness_kill_test"
figures '^disk full|skipped' env LC_ALL=C "$bin/robustness_disk_full_test"
figures '^hostile file:' env LC_ALL=C "$bin/robustness_hostile_files_test"
figures '^load' env ZP_STRESS_SECONDS=60 "$bin/robustness_load_test"

echo "== load under ThreadSanitizer"
(cd "$root" && cmake --preset tsan >/dev/null && cmake --build --preset tsan)
figures '^load' env ZP_STRESS_SECONDS=60 TSAN_OPTIONS=halt_on_error=1 \
  "$root/build-tsan/bin/robustness_load_test"

echo "== memory of the price command"
"$root/bench/stream_memory.sh" 10000000 "$root/build"
rm -rf "$logs"
