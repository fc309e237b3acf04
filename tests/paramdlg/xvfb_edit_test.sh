#!/bin/sh
# The host tool's "edit" on a real X server: the dialog opens on the display
# the environment names, keys typed into it reach the settings file.
#
#   xvfb_edit_test.sh ZONEPRICER      (exits 77 when Xvfb or xdotool is missing)
set -eu
. "$(dirname "$0")/../support/xvfb.sh"

if [ "${1:-}" = "--inside" ]; then
  # Runs with DISPLAY naming the test's own X server.
  tool="$2"
  folder="$3"
  output="${4:-$folder/output.txt}"
  "$tool" edit --settings "$folder" >"$output" 2>&1 &
  pid=$!
  # The window of the tool or of the dialog's own process, its child.
  await_window "$pid" "$output"
  # No window manager: give the window the input focus directly.
  xdotool windowfocus --sync "$window"
  # Column 1's period-1 price, then column 2's (the caret is at the end of
  # the typed text, so Right leaves the cell), typed with a comma.
  xdotool key --clearmodifiers Down
  xdotool type --delay 20 "3.25"
  xdotool key --clearmodifiers Right
  xdotool type --delay 20 "4,5"
  xdotool key --clearmodifiers Return
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 300 ]; do
    tries=$((tries + 1))
    sleep 0.1
    # The box that reports a failed save waits for an Enter of its own.
    if [ $((tries % 10)) -eq 0 ]; then
      box=$(visible_window "$pid")
      if [ -n "$box" ] && xdotool windowfocus --sync "$box" 2>/dev/null; then
        xdotool key --clearmodifiers Return
      fi
    fi
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the dialog did not close on Enter" >&2
    kill "$pid"
    exit 1
  fi
  wait "$pid"
  exit $?
fi

tool="$1"
. "$(dirname "$0")/../support/dialog_script.sh"
skip_without Xvfb xdotool
if [ ! -x "$tool" ]; then
  echo "SKIP: no host tool at $tool"
  exit 77
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
write_example_settings "$folder/ZonePricer.ini"

# A server of our own on a display number it picks itself, kept up when the
# tool's display probe, its first client, leaves.
start_xvfb "$folder"

# Qt must find the X server on its own: nothing tells it which platform.
status=0
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u WAYLAND_SOCKET LC_ALL=C \
  DISPLAY="$display" sh "$0" --inside "$tool" "$folder" || status=$?
cat "$folder/output.txt"
if [ "$status" -ne 0 ]; then
  echo "zonepricer edit failed with $status; the X server (display :$(cat "$folder/display")) said:" >&2
  cat "$folder/xvfb.log" >&2
  exit 1
fi

value() { ini_value "$folder/ZonePricer.ini" "$@"; }  # value SECTION KEY

fail=0
check() {  # check SECTION KEY EXPECTED
  actual=$(value "$1" "$2")
  if [ "$actual" != "$3" ]; then
    echo "[$1] $2 is '$actual', expected '$3'" >&2
    fail=1
  fi
}
check Area1 Price1 3.25
check Area2 Price1 4.5
check Area1 MarkPrice 1.5
check Area2 Price3 1.5
check Parameters Col1label Local
if [ "$fail" -ne 0 ]; then
  cat "$folder/ZonePricer.ini" >&2
  exit 1
fi
echo "the settings file holds the typed values"

# A save that fails (the folder does not exist, which stops root as well):
# the plug-in's own words, and exit status 3.
status=0
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u WAYLAND_SOCKET LC_ALL=C \
  DISPLAY="$display" sh "$0" --inside "$tool" "$folder/missing" \
  "$folder/failed.txt" || status=$?
if [ "$status" -ne 3 ]; then
  cat "$folder/failed.txt" >&2
  echo "a failed save: zonepricer edit exited $status, expected 3" >&2
  exit 1
fi
if ! grep -qx "zonepricer: Unable to write to $folder/missing/ZonePricer.ini" "$folder/failed.txt"; then
  echo "a failed save said: $(cat "$folder/failed.txt")" >&2
  exit 1
fi
# The cause, as the system words it, on the line after.
if [ "$(grep -A1 -x "zonepricer: Unable to write to $folder/missing/ZonePricer.ini" "$folder/failed.txt" |
        sed -n 2p)" != "zonepricer: No such file or directory" ]; then
  echo "a failed save gave no cause: $(cat "$folder/failed.txt")" >&2
  exit 1
fi
echo "a failed save exits 3 with the plug-in's message, then its cause"
