#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for SECONDS (default 30), all at
# once, on a copy of its seed corpus in the build folder (the corpus in the
# repository is never grown; the settings target's seeds are the test data,
# gathered by the build). Prints, per target, the seconds it ran and the
# inputs it executed; fails when any target finds a crash or a broken
# property (the input is kept in build-fuzz/artifacts/).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
shift || true
all_targets=(settings_fuzzer file_encoding_fuzzer ini_integer_fuzzer ini_decimal_fuzzer calc_call_price_fuzzer
             cell_to_float_fuzzer call_csv_fuzzer)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

"$root/scripts/setup.sh" linux fuzz
build="$root/build-fuzz"
# Coverage instrumentation for the whole tree, so that the code under test
# guides the fuzzer; only the fuzz targets themselves link libFuzzer. The
# tests, the dialog and the plug-in library are not needed here.
(cd "$root" && cmake --preset fuzz >/dev/null)
cmake --build "$build" --parallel --target "${targets[@]}"

runs="$build/fuzz-runs"
artifacts="$build/artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts"
pids=()
for target in "${targets[@]}"; do
  name="${target%_fuzzer}"
  rm -rf "${runs:?}/$name"
  mkdir -p "$runs/$name/corpus"
  # The hand-made seeds of the repository, and those the build gathered from
  # the test data.
  for seeds in "$root/fuzz/corpus/$name" "$build/fuzz-seeds/$name"; do
    if [ -d "$seeds" ]; then cp "$seeds/"* "$runs/$name/corpus/"; fi
  done
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
           -artifact_prefix="$artifacts/$name-")
  [ -f "$root/fuzz/$name.dict" ] && options+=(-dict="$root/fuzz/$name.dict")
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$target" "${options[@]}" "$runs/$name/corpus" >"$runs/$name/log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-24s %8s %14s %10s  %s\n' target seconds executions corpus result
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  name="${target%_fuzzer}"
  log="$runs/$name/log"
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; failed=1; fi
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
  executions="$(stat number_of_executed_units)"
  took="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)"
  [ -n "$took" ] || took="$seconds"
  corpus="$(find "$runs/$name/corpus" -type f | wc -l)"
  printf '%-24s %8s %14s %10s  %s\n' "$target" "$took" "${executions:-?}" "$corpus" "$result"
  if [ "$result" = FAILED ]; then
    grep -E "property violated|ERROR: |SUMMARY: |runtime error" -A2 "$log" | head -n 20 >&2 || true
    echo "  full log: $log" >&2
  fi
done
exit "$failed"
