#!/bin/sh
# `zonepricer edit` says what became of the settings file: OK and Cancel,
# with and without another program writing the file while the dialog is
# open, each a row of the table below. The dialog is a stand-in module next
# to a copy of the plug-in (tests/robustness/confirm_dialog.cc).
# Usage: edit_outcome_test.sh ZONEPRICER PLUGIN DIALOG SOURCE_DIR
set -u
tool="$1"
plugin="$2"
dialog="$3"
src="$4"
. "$(dirname "$0")/../support/checks.sh"
export LC_ALL=C

mkdir "$work/bin" "$work/settings"
cp "$plugin" "$work/bin/ZonePricer.so"
cp "$dialog" "$work/bin/ZonePricerDialog.so"
ini="$work/settings/ZonePricer.ini"
# Another program's edits: a new price, and a comment only.
sed 's/^Price2=0.8$/Price2=0.9/' "$src/examples/ZonePricer.ini" >"$work/repriced.ini"
{ cat "$src/examples/ZonePricer.ini"; echo "; checked by the office"; } >"$work/commented.ini"

# row NAME PRICE1 OVERWRITE EXIT MESSAGE: PRICE1 "-" cancels; OVERWRITE "-"
# leaves the file to the plug-in; MESSAGE follows the path on standard output.
row() {
  name="$1" price="$2" overwrite="$3" expected_exit="$4" expected="$5"
  cp "$src/examples/ZonePricer.ini" "$ini"
  (
    if [ "$price" = "-" ]; then export ZP_TEST_DIALOG_CANCEL=1; else export ZP_TEST_DIALOG_PRICE1="$price"; fi
    [ "$overwrite" = "-" ] || export ZP_TEST_OVERWRITE="$work/$overwrite" ZP_TEST_SETTINGS_FILE="$ini"
    "$tool" edit --settings "$work/settings" --plugin "$work/bin/ZonePricer.so" \
      >"$work/out" 2>"$work/err"
  )
  rc=$?
  [ "$rc" -eq "$expected_exit" ] || fail "$name: exit $rc, expected $expected_exit: $(cat "$work/err")"
  [ "$(cat "$work/out")" = "$ini $expected" ] || fail "$name: said '$(cat "$work/out")'"
}
row "Cancel" - - 0 "is unchanged."
row "OK with a new price" 7.25 - 0 "now holds the confirmed tariff."
row "Cancel while another program changes a price" - repriced.ini 1 \
  "was changed by another program while the dialog was open, and no longer holds the tariff in force, which is still the one loaded before: the dialog was cancelled."
row "Cancel while another program adds a comment" - commented.ini 0 \
  "was changed, and holds the tariff in force, the one loaded before."

[ $failures -eq 0 ] && echo "edit outcomes: all checks passed"
exit $failures
