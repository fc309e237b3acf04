#!/usr/bin/env bash
# Configures and builds the Linux plug-in, its dialog module and the host tool.
# Usage: scripts/build.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
"$root/scripts/setup.sh" linux
# The default preset, in the folder asked for.
(cd "$root" && cmake --preset default -B "$build" "$@" >/dev/null)
cmake --build "$build" --parallel
