#!/usr/bin/env bash
# Runs the tests built with AddressSanitizer + UndefinedBehaviorSanitizer,
# then the concurrency tests built with ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" linux

"$root/scripts/build.sh" "$root/build-asan" -DZP_SANITIZE=address,undefined
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$(nproc)" -LE no_sanitize

"$root/scripts/build.sh" "$root/build-tsan" -DZP_SANITIZE=thread -DZP_BUILD_DIALOG=OFF
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$root/build-tsan" --output-on-failure -L concurrency
