#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says.
# Usage: scripts/check-format.sh   (clang-format -i on the listed files fixes it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" format
cd "$root"
git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "clang-format: every file follows .clang-format"
