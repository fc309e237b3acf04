#!/bin/sh
# A save whose flush to disk fails, through the plug-in's SetParams as the
# host tool calls it, with a dialog module that confirms at once and a
# library that fails every fsync: the save is a failure (exit status 3,
# "Unable to write to", the cause "Input/output error" from errno), and the
# settings file is left byte for byte as it was, both when it is replaced
# and when it is rewritten in place (it has a second name).
# Usage: save_flush_test.sh ZONEPRICER PLUGIN CONFIRM_DIALOG FAIL_FSYNC_SHIM SOURCE_DIR
set -u
tool="$1"
plugin="$2"
dialog="$3"
shim="$4"
src="$5"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cp "$tool" "$work/bin/zonepricer"
cp "$plugin" "$work/bin/ZonePricer.so"
cp "$dialog" "$work/bin/ZonePricerDialog.so"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for row in replaced in-place; do
  dir="$work/$row"
  mkdir "$dir"
  cp "$src/examples/ZonePricer.ini" "$dir/ZonePricer.ini"
  [ "$row" = in-place ] && ln "$dir/ZonePricer.ini" "$dir/other-name.ini"
  status=0
  LC_ALL=C ZP_TEST_DIALOG_PRICE1=7.25 LD_PRELOAD="$shim" ASAN_OPTIONS=verify_asan_link_order=0 \
    "$work/bin/zonepricer" edit --settings "$dir" >"$dir.out" 2>&1 || status=$?
  [ "$status" -eq 3 ] || fail "$row: exit status $status, expected 3: $(cat "$dir.out")"
  grep -qx "zonepricer: Unable to write to $dir/ZonePricer.ini" "$dir.out" ||
    fail "$row: no save error: $(cat "$dir.out")"
  grep -qx "zonepricer: Input/output error" "$dir.out" ||
    fail "$row: the cause is not EIO: $(cat "$dir.out")"
  cmp -s "$src/examples/ZonePricer.ini" "$dir/ZonePricer.ini" || fail "$row: the file changed"
  if [ "$row" = in-place ]; then
    cmp -s "$src/examples/ZonePricer.ini" "$dir/other-name.ini" || fail "$row: its link changed"
  fi
  leftover=$(ls -A "$dir" | grep -v -x -e ZonePricer.ini -e other-name.ini || true)
  [ -z "$leftover" ] || fail "$row: left $leftover"
  [ "$failures" -eq 0 ] && echo "$row: a failed flush is a failed save, the file as it was"
done
exit "$failures"
