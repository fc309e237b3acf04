#!/usr/bin/env bash
# Builds the release for Windows operators: ZonePricer-<version>-win32.zip
# with the stripped DLL, zonepricer.exe, the settings files and the Russian
# guide. Installs mingw-w64 when missing.
# Usage: scripts/package-windows.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-win32}")"
"$root/scripts/setup.sh" windows
(cd "$root" && cmake --preset win32 -B "$build" >/dev/null)
cmake --build "$build" --parallel --target package
ls "$build"/ZonePricer-*-win32.zip
