# What the test scripts that count their failed checks share; sourced,
# POSIX sh. Gives the script a work folder of its own, $work, removed when it
# exits (the script's exit trap), and fail, which reports a failed check and
# counts it in $failures.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
