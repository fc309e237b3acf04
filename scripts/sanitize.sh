#!/usr/bin/env bash
# Runs the tests built with AddressSanitizer + UndefinedBehaviorSanitizer,
# then the concurrency tests built with ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" linux

cd "$root"

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan --parallel "$(nproc)"

cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan
