#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build, then the 32-bit
# Windows build under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)"
"$root/scripts/test-windows.sh" "$root/build-win32"
