#!/usr/bin/env bash
# Builds everything, then prices the shipped example calls with the shipped tariff.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" "$root/build" >&2
# The example tariff writes its decimals with a point.
LC_ALL=C.UTF-8 "$root/build/bin/zonepricer" price --settings "$root/examples" "$root/examples/calls.csv"
