#!/bin/sh
# A host whose dialog is open when its X server goes away: the host lives
# on. thread_host opens the dialog on a worker thread while its main thread
# prices calls; once the window is on the screen the X server is ended. The
# host must then get "no dialog could be shown" (1) from SetParams, go on
# pricing with the tariff it had, get 1 again from its main thread, and end
# normally.
#
#   display_lost_test.sh THREAD_HOST PLUGIN     (exits 77 when Xvfb or xdotool is missing)
set -eu
host="$1"
plugin="$2"
. "$(dirname "$0")/../support/xvfb.sh"
. "$(dirname "$0")/../support/dialog_script.sh"
skip_without Xvfb xdotool

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cat >"$folder/ZonePricer.ini" <<'INI'
[Parameters]
Col1label=Local
Col2label=Long distance
TimeBoundary1=8
TimeBoundary2=20
TimeBoundary3=23
RoundPeriod=60
[Area1]
MarkPrice=0.125
PriceWE=0.5
Price1=1.237
Price2=0.8
Price3=0.6
[Area2]
MarkPrice=2.5
PriceWE=1.2
Price1=2.4
Price2=1.9
Price3=1.5
INI
cp "$folder/ZonePricer.ini" "$folder/before.ini"

# A server of our own on a display number it picks itself.
start_xvfb "$folder"
export DISPLAY="$display"

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u WAYLAND_SOCKET LC_ALL=C \
  "$host" display-lost "$plugin" "$folder" >"$folder/output.txt" 2>"$folder/errors.txt" &
pid=$!
# The window of the host or of the dialog's own process, its child.
await_window "$pid" "$folder/output.txt" "$folder/errors.txt"
# The dialog is open: the X server goes away under it.
kill -9 "$xvfb"
wait "$xvfb" 2>/dev/null || true

status=0
if ! wait_gone "$pid" 300; then
  echo "the host hangs after the X server went away" >&2
  kill "$pid"
  exit 1
fi
wait "$pid" || status=$?
cat "$folder/output.txt"

fail=0
expect() {  # expect KEY VALUE
  actual=$(sed -n "s/^$1=//p" "$folder/output.txt")
  if [ "$actual" != "$2" ]; then
    echo "$1 is '$actual', expected '$2'" >&2
    fail=1
  fi
}
if [ "$status" -ne 0 ]; then
  echo "the host ended with status $status when its X server went away" >&2
  fail=1
fi
expect setparams 1
expect main_after 1
expect cost 12.37
expect wrong_cost_while_open ""
priced=$(sed -n 's/^priced_while_open=//p' "$folder/output.txt")
if [ "${priced:-0}" -le 0 ]; then
  echo "the main thread priced nothing while the dialog was open" >&2
  fail=1
fi
if ! cmp -s "$folder/before.ini" "$folder/ZonePricer.ini"; then
  echo "the settings file changed" >&2
  fail=1
fi
if [ "$fail" -ne 0 ]; then
  cat "$folder/errors.txt" >&2
  exit 1
fi
echo "the X server went away under the open dialog: SetParams gave 1, the host lived on"
