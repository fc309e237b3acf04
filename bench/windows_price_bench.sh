#!/usr/bin/env bash
# Cross-builds ZonePricer.dll and the per-call benchmark (Release), runs it
# under Wine and prints CalcPrice's cost against the floor, and the ratio.
# Usage: bench/windows_price_bench.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-win32-bench}"
"$root/scripts/setup.sh" windows
(cd "$root" && cmake --preset win32-bench -B "$build" >/dev/null)
cmake --build "$build" --parallel 8 --target ZonePricer dll_price_bench
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
wine "$build/bin/dll_price_bench.exe"
